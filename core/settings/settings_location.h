#pragma once

#include <string>

namespace domira {

// Where the settings file lives: Domira.INI in the program's folder, or the XDG config folder
// when the program's folder is not writable and holds no settings file, or is one of the
// system's program folders (an installed program).
std::string SettingsPathFor(const std::string& programDirectory);

// /usr/..., /bin/, /sbin/: where installed programs live. The folder ends with a slash.
bool IsSystemProgramFolder(const std::string& programDirectory);

} // namespace domira
