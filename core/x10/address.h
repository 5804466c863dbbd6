#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace domira {

// An X10 address as indexes: house 0..15 (A..P), unit 0..15 (units 1..16).
struct HouseUnit {
    int house = 0;
    int unit = 0;
};

// Whether a house letter may be written in lower case.
enum class LetterCase { UpperOnly, Either };

// "A1" .. "P16", the unit without leading zeros; nothing for any other text.
std::optional<HouseUnit> ParseHouseUnit(std::string_view text, LetterCase letters);

// "A1" .. "P16" for house and unit indexes 0..15.
std::string AddressText(int house, int unit);

} // namespace domira
