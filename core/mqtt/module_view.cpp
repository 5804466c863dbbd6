#include "core/mqtt/module_view.h"

namespace domira::mqtt {

std::optional<X10Address> ParseX10Address(std::string_view text) {
    if (text.size() < 2 || text.size() > 3 || text[0] < 'A' || text[0] > 'P')
        return std::nullopt;
    int unit = 0;
    for (char c : text.substr(1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        unit = unit * 10 + (c - '0');
    }
    if (text[1] == '0' || unit < 1 || unit > 16)
        return std::nullopt;
    return X10Address{text[0], unit};
}

bool IsHouseWide(X10Function function) {
    return function == X10Function::AllUnitsOff || function == X10Function::AllLightsOn ||
           function == X10Function::AllLightsOff;
}

} // namespace domira::mqtt
