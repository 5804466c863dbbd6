#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace domira {

// What kind of module sits at an address, as [Modules] names it.
enum class ModuleType { Unknown, Lamp, WallSwitch, Lamp2Way, Socket, Appliance, Remote };

// How a kind of module shows to a home automation hub.
enum class HubShape {
    Nothing,      // not announced
    DimmingLight, // a light with a brightness
    SwitchLight,  // a light that only switches
    Switch,       // a switch
    Triggers,     // a remote: events, no state
};

// The documented behaviour of one kind of X10 module, from the makers' sheets and from other
// controllers' module-type tables. A new kind is one more row.
struct ModuleKind {
    ModuleType type;
    std::string_view word; // in [Modules], on the bus
    bool dims;
    bool resumesLevel; // an ON from off brings back its last level (else full)
    bool allLightsOn;  // answers All Lights On (a dimmed one keeps its level)
    bool allLightsOff; // answers All Lights Off
    bool allUnitsOff;  // answers All Units Off
    bool twoWay;       // answers a status request
    bool presetLevels; // takes an extended-code preset level
    bool keepsState;   // has a state at all (a remote only sends)
    HubShape hub;
    std::string_view fits; // the modules it stands for, for the help page
};

// Every kind, Unknown first (a module heard but not named: it is taken to dim, to answer All
// Units Off and nothing else house-wide, as the plainest lamp module does).
std::span<const ModuleKind> ModuleKinds();
const ModuleKind& KindOf(ModuleType type);

// "unknown", "lamp", "wallswitch", "lamp2way", "socket", "appliance", "remote".
std::string_view TypeWord(ModuleType type);
// Any letter case; "light", the word of before, means a lamp. Not "unknown".
std::optional<ModuleType> ParseTypeWord(std::string_view word);

} // namespace domira
