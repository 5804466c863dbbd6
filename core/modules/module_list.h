#pragma once

#include "core/modules/module_table.h"
#include "platform/profile_file.h"

#include <functional>
#include <string>
#include <vector>

namespace domira {

inline constexpr const char* ModulesSection = "Modules";

// Told of each line that was left out, in a sentence of its own.
using ProblemSink = std::function<void(const std::string&)>;

// The modules the user named in [Modules], one key each: "A1=lamp,Hall lamp" (a kind of
// module_kinds.h, or "light" for a lamp; the name is the rest after the first comma, the address
// when there is none). A line with a bad address or an unknown type is left out and told to
// problem; the others load. Lines starting
// with ";" or "#" are comments. Only read: the save keeps the section as it stands.
std::vector<ModuleDefinition> ReadModuleList(const ProfileFile& settings,
                                             const ProblemSink& problem);

// A module's address (A1, S3F) and name, as commands by name find it.
struct NamedAddress {
    std::string address, name;
};

// Tells problem, in one line each, of every name (in any letter case) that more than one module
// carries, with all their addresses, in the order given.
void TellSharedNames(const std::vector<NamedAddress>& modules, const ProblemSink& problem);

} // namespace domira
