#include "core/x10/address.h"

namespace domira {

std::optional<HouseUnit> ParseHouseUnit(std::string_view text, LetterCase letters) {
    if (text.size() < 2 || text.size() > 3)
        return std::nullopt;
    char letter = text[0];
    if (letters == LetterCase::Either && letter >= 'a' && letter <= 'p')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'P' || text[1] == '0')
        return std::nullopt;
    int number = 0;
    for (char c : text.substr(1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 16)
        return std::nullopt;
    return HouseUnit{letter - 'A', number - 1};
}

std::string AddressText(int house, int unit) {
    return std::string(1, static_cast<char>('A' + house)) + std::to_string(unit + 1);
}

} // namespace domira
