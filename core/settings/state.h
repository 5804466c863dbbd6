#pragma once

#include "core/drivers/interface_traits.h"

#include <cstdint>
#include <string>

namespace domira {

constexpr int DesignLeft = 2940;
constexpr int DesignTop = 2475;

// The settings and the shared run-time values, one record for the whole program.
struct State {
    // Settings (kept in the settings file unless noted).
    int commPort = 0;
    int interfaceType = 0;
    // The settings file's Interface word when it names no model this build drives ("CM11"):
    // written back as it stood, so the user's line is not lost, until another model is chosen.
    std::string unknownInterfaceWord;
    // [RF] Relay: the houses whose RF commands the interface puts on the power line ("A,B").
    std::string rfRelay;
    bool monopolizeCommPort = false;
    bool logIncomingTransmissions = false;
    bool logOutgoingTransmissions = false;
    bool displayClock = false;
    int clockRefreshRate = 0;
    bool persistentWindowPosition = false;
    bool rightClickToConfigure = false;
    bool showDescriptionOnly = false;
    int interval = 0; // never written back
    int waitTime = 0; // never written back
    // A line queued while the service loop is idle starts at once instead of at the next tick.
    bool promptStart = true; // never written back
    // Keep [Schedule] stored in an interface that runs timers itself, uploaded at start when it
    // differs from what the interface holds. Never written back.
    bool storeSchedule = false;

    // Derived once at start from WaitTime.
    int shortWait = 0;
    int longWait = 0;

    // Run-time values.
    bool suspended = false;
    bool clockSyncInProgress = false;
    // Without windows there is no Options page to clear a port error, so a successful COMMPORT=
    // or INTERFACE= directive does it instead (set by the program when it runs headless).
    bool portDirectivesClearPortError = false;
    std::string cutBuffer;
    std::string programDirectory; // always ends in a separator
    std::string iniPath;
    std::string helpFilePath;
    int defaultLeft = 0;
    int defaultTop = 0;
    int savedLeft = 0;
    int savedTop = 0;
    // Where the configuration window stands now, in layout units, kept up to date by the window.
    int windowLeft = DesignLeft;
    int windowTop = DesignTop;
};

// Fills the record at start. programDirectory is the folder of the program file; it gets a
// trailing separator when it has none. Does not change the process's current directory (the
// caller does, see app/).
void SetDefaults(State& state, const std::string& programDirectory);

// shortWait and longWait from waitTime, once, right after the settings file has been read.
void DeriveWaits(State& state);

// "CP290", "CM11A", "CP10A"; empty for any other value.
std::string InterfaceName(int interfaceType);

} // namespace domira
