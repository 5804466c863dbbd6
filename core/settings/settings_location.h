#pragma once

#include <string>

namespace domira {

// Where the settings file lives: Domira.INI in the program's folder, or the XDG config folder
// when the program's folder is not writable and holds no settings file.
std::string SettingsPathFor(const std::string& programDirectory);

} // namespace domira
