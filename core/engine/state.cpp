/*
 * Sets State's starting values, derives the shorter and longer reply waits from WaitTime, and
 * names the interface models. DeriveWaits has to run again whenever WaitTime changes.
 */
#include "core/engine/state.h"

namespace domira {

void SetDefaults(State& s, const std::string& programDirectory) {
    s.ProgramDirectory = programDirectory;
    // The paths below are plain concatenations, so the folder must end in a slash.
    if (s.ProgramDirectory.empty() || s.ProgramDirectory.back() != '/')
        s.ProgramDirectory += '/';
    s.IniPath = s.ProgramDirectory + "Domira" + ".INI";
    s.HelpFilePath = s.ProgramDirectory + "Domira" + ".html";
    s.Interval = 1500;
    s.WaitTime = 15;
    s.PromptStart = true;
    s.CommPort = 1;
    s.InterfaceType = CP290;
    s.LogIncomingTransmissions = false;
    s.LogOutgoingTransmissions = true;
    s.DisplayClock = true;
    s.ClockRefreshRate = 0;
    s.PersistentWindowPosition = false;
    s.RightClickToConfigure = false;
    s.ShowDescriptionOnly = false;
    // MonopolizeCommPort keeps its process-start value.
    s.CutBuffer.clear();
}

void DeriveWaits(State& s) {
    // ShortWait is held at 1 or more: WaitTime 15 gives 10 and 20, WaitTime 3 gives 1 and 8.
    s.ShortWait = static_cast<int16_t>(s.WaitTime - 5 < 1 ? 1 : s.WaitTime - 5);
    s.LongWait = static_cast<int16_t>(s.WaitTime + 5);
}

std::string InterfaceName(int16_t interfaceType) {
    switch (interfaceType) {
    case CP290:
        return "CP290";
    case CM11A:
        return "CM11A";
    case CP10A:
        return "CP10A";
    case CM15A:
        return "CM15A";
    case CM19A:
        return "CM19A";
    default:
        return {};
    }
}

} // namespace domira
