#include "core/settings/state.h"

#include "core/settings/settings_keys.h"

namespace domira {

void SetDefaults(State& s, const std::string& programDirectory) {
    s.ProgramDirectory = programDirectory;
    if (s.ProgramDirectory.empty() || s.ProgramDirectory.back() != '/')
        s.ProgramDirectory += '/';
    s.IniPath = s.ProgramDirectory + "Domira" + ".INI";
    s.HelpFilePath = s.ProgramDirectory + "Domira" + ".html";
    // The settings table's start values; MonopolizeCommPort keeps its process-start value.
    ApplyInitialSettings(s);
    s.CutBuffer.clear();
}

void DeriveWaits(State& s) {
    s.ShortWait = static_cast<int16_t>(s.WaitTime - 5 < 1 ? 1 : s.WaitTime - 5);
    s.LongWait = static_cast<int16_t>(s.WaitTime + 5);
}

std::string InterfaceName(int16_t interfaceType) {
    const InterfaceTraits* traits = FindTraits(interfaceType);
    return traits ? traits->name : std::string();
}

} // namespace domira
