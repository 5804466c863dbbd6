/*
 * Converts parsed house and unit indexes into an X10Address and picks out the functions that act
 * on a whole house.
 */
#include "core/mqtt/module_view.h"

#include "core/x10/address.h"

namespace domira::mqtt {

std::optional<X10Address> ParseX10Address(std::string_view text) {
    std::optional<HouseUnit> address = ParseHouseUnit(text, LetterCase::UpperOnly);
    if (!address)
        return std::nullopt;
    // Both indexes count from 0: house 2, unit 4 becomes C5.
    return X10Address{static_cast<char>('A' + address->house), address->unit + 1};
}

bool IsHouseWide(X10Function function) {
    return function == X10Function::AllUnitsOff || function == X10Function::AllLightsOn ||
           function == X10Function::AllLightsOff;
}

} // namespace domira::mqtt
