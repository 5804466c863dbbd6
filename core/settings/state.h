#pragma once

#include "core/drivers/interface_traits.h"

#include <cstdint>
#include <string>

namespace domira {

constexpr int16_t DesignLeft = 2940;
constexpr int16_t DesignTop = 2475;

// The settings and the shared run-time values, one record for the whole program.
struct State {
    // Settings (kept in the settings file unless noted).
    int16_t CommPort = 0;
    int16_t InterfaceType = 0;
    // The settings file's Interface word when it names no model this build drives ("CM11"):
    // written back as it stood, so the user's line is not lost, until another model is chosen.
    std::string UnknownInterfaceWord;
    // [RF] Relay: the houses whose RF commands the interface puts on the power line ("A,B").
    std::string RfRelay;
    bool MonopolizeCommPort = false;
    bool LogIncomingTransmissions = false;
    bool LogOutgoingTransmissions = false;
    bool DisplayClock = false;
    int16_t ClockRefreshRate = 0;
    bool PersistentWindowPosition = false;
    bool RightClickToConfigure = false;
    bool ShowDescriptionOnly = false;
    int32_t Interval = 0; // never written back
    int16_t WaitTime = 0; // never written back
    // A line queued while the service loop is idle starts at once instead of at the next tick.
    bool PromptStart = true; // never written back
    // Keep [Schedule] stored in an interface that runs timers itself, uploaded at start when it
    // differs from what the interface holds. Never written back.
    bool StoreSchedule = false;

    // Derived once at start from WaitTime.
    int16_t ShortWait = 0;
    int16_t LongWait = 0;

    // Run-time values.
    bool Suspended = false;
    bool ClockSyncInProgress = false;
    // Without windows there is no Options page to clear a port error, so a successful COMMPORT=
    // or INTERFACE= directive does it instead (set by the program when it runs headless).
    bool PortDirectivesClearPortError = false;
    std::string CutBuffer;
    std::string ProgramDirectory; // always ends in a separator
    std::string IniPath;
    std::string HelpFilePath;
    int16_t DefaultLeft = 0;
    int16_t DefaultTop = 0;
    int16_t SavedLeft = 0;
    int16_t SavedTop = 0;
    // Where the configuration window stands now, in twips, kept up to date by the window.
    int WindowLeft = DesignLeft;
    int WindowTop = DesignTop;
};

// Fills the record at start. programDirectory is the folder of the program file; it gets a
// trailing separator when it has none. Does not change the process's current directory (the
// caller does, see app/).
void SetDefaults(State& state, const std::string& programDirectory);

// ShortWait and LongWait from WaitTime, once, right after the settings file has been read.
void DeriveWaits(State& state);

// "CP290", "CM11A", "CP10A"; empty for any other value.
std::string InterfaceName(int16_t interfaceType);

} // namespace domira
