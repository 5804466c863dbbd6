#pragma once

#include <cstdint>
#include <string_view>

namespace domira {

// Turns the text of one X10 command ("Desc~House~Unit~Cmd~Level") into house index 0..15, unit
// index 0..15 (-1: none), function code and level 0..15 / 0..22 (-1: none) for the given
// interface (0 CP290, any other value CM11A/CP10A). rc is 0 for a valid command and -1
// otherwise; on -1 the outputs set before the failing check keep their values.
void ParseX10Command(std::string_view CmdString, int16_t& rc, int16_t Interface, int16_t& House,
                     int16_t& Unit, int16_t& Cmd, int16_t& Level);

} // namespace domira
