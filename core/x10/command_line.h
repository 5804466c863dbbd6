#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace domira {

// The five fields of a user command line, "Desc~House~Unit~Cmd~Level".
struct CommandFields {
    std::string Desc, House, Unit, Cmd, Level;
};

// Field n (1-based) of a "~"-separated line: the exact text between two separators, empty when
// the line has fewer fields.
std::string_view LineField(std::string_view line, int n);

// Splits one line into its five fields; text after a fifth "~" is not read. rc is 0 on success
// and -1 when the split failed (the outputs not yet written keep their values).
void SplitCommandLine(std::string_view CmdString, int16_t& rc, std::string& Desc,
                      std::string& House, std::string& Unit, std::string& Cmd, std::string& Level);

// The same, as a struct; returns false when the split failed.
bool SplitCommandLine(std::string_view line, CommandFields& fields);

} // namespace domira
