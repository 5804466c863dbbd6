#include "core/settings/state.h"

#include "core/settings/settings_keys.h"

namespace domira {

void SetDefaults(State& s, const std::string& programDirectory) {
    s.programDirectory = programDirectory;
    if (s.programDirectory.empty() || s.programDirectory.back() != '/')
        s.programDirectory += '/';
    s.iniPath = s.programDirectory + "Domira" + ".INI";
    s.helpFilePath = s.programDirectory + "Domira" + ".html";
    // The settings table's start values; MonopolizeCommPort keeps its process-start value.
    ApplyInitialSettings(s);
    s.cutBuffer.clear();
}

void DeriveWaits(State& s) {
    s.shortWait = s.waitTime - 5 < 1 ? 1 : s.waitTime - 5;
    s.longWait = s.waitTime + 5;
}

std::string InterfaceName(int interfaceType) {
    const InterfaceTraits* traits = FindTraits(interfaceType);
    return traits ? traits->name : std::string();
}

} // namespace domira
