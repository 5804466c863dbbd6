#pragma once

#include "core/x10/x10_command.h"

#include <optional>
#include <string_view>

namespace domira {

// The X10 command of one line of text ("Desc~House~Unit~Cmd~Level") in the numbering of the
// given command set: house index 0..15, unit index 0..15 (-1: none), function code and level
// 0..15 / 0..22 (-1: none). Empty for a line that is no valid command.
std::optional<X10Command> ParseX10Command(std::string_view text, CommandSet commands);

} // namespace domira
