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

// The modules the user named in [Modules], one key each: "A1=light,Hall lamp" (types light,
// appliance, remote; the name is the rest after the first comma). A line with a bad address,
// an unknown type or no name is left out and told to problem; the others load. Lines starting
// with ";" or "#" are comments. Only read: the save keeps the section as it stands.
std::vector<ModuleDefinition> ReadModuleList(const ProfileFile& settings,
                                             const ProblemSink& problem);

} // namespace domira
