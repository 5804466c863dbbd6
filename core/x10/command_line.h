#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace domira {

// The five fields of a user command line, "Desc~House~Unit~Cmd~Level".
struct CommandFields {
    std::string desc, house, unit, cmd, level;
};

// Field n (1-based) of a "~"-separated line: the exact text between two separators, empty when
// the line has fewer fields.
std::string_view LineField(std::string_view line, int n);

// Splits one line into its five fields; text after a fifth "~" is not read. Empty when the
// split failed (no memory for the fields).
std::optional<CommandFields> SplitCommandLine(std::string_view line);

} // namespace domira
