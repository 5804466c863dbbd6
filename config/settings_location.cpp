#include "config/settings_location.h"

namespace domira {

// Placeholder until the settings file lands: always beside the program.
std::string SettingsPathFor(const std::string& programDirectory) {
    return programDirectory + "Domira.INI";
}

} // namespace domira
