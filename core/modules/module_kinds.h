#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace domira {

// What kind of module sits at an address, as [Modules] names it.
enum class ModuleType {
    Unknown,
    Lamp,
    WallSwitch,
    Lamp2Way,
    Socket,
    Appliance,
    Remote,
    Motion,
    Door,
    SecurityRemote
};

// How a kind of module shows to a home automation hub.
enum class HubShape {
    Nothing,      // not announced
    DimmingLight, // a light with a brightness
    SwitchLight,  // a light that only switches
    Switch,       // a switch
    Triggers,     // a remote: events, no state
    BinarySensor, // a sensor: on or off, told, never commanded
};

// The documented behaviour of one kind of X10 module, from the makers' sheets and from other
// controllers' module-type tables. A new kind is one more row.
struct ModuleKind {
    ModuleType type = ModuleType::Unknown;
    std::string_view word; // in [Modules], on the bus
    bool dims = false;
    bool resumesLevel = false; // an ON from off brings back its last level (else full)
    bool allLightsOn = false;  // answers All Lights On (a dimmed one keeps its level)
    bool allLightsOff = false; // answers All Lights Off
    bool allUnitsOff = false;  // answers All Units Off
    bool twoWay = false;       // answers a status request: only its reply is taken, and awaited
    bool presetLevels = false; // takes an extended-code preset level
    bool keepsState = true;    // has a state at all (a remote only sends)
    HubShape hub = HubShape::Nothing;
    std::string_view fits; // the modules it stands for, for the help page
};

namespace detail {

using enum ModuleType;
using enum HubShape;

// Facts behind the rows: a standard plug-in lamp module comes on at full from off, keeps a
// dimmed level on All Lights On and is alone among dimmers in ignoring All Lights Off; a
// two-way lamp module fades up to its last level, answers a status request and takes
// extended-code presets; appliance modules never dim and ignore All Lights On/Off. A row names
// only what its kind does; the rest is false. Rows stand in the order of the enum.
inline constexpr std::array<ModuleKind, 10> Kinds = {{
    // A module nobody described may be a two-way one: its status reply is taken.
    {.type = Unknown,
     .word = "unknown",
     .dims = true,
     .allUnitsOff = true,
     .twoWay = true,
     .fits = ""},
    {.type = Lamp,
     .word = "lamp",
     .dims = true,
     .allLightsOn = true,
     .allUnitsOff = true,
     .hub = DimmingLight,
     .fits = "standard plug-in lamp modules (LM465, LM466 and their rebranded kin)"},
    {.type = WallSwitch,
     .word = "wallswitch",
     .dims = true,
     .allLightsOn = true,
     .allLightsOff = true,
     .allUnitsOff = true,
     .hub = DimmingLight,
     .fits = "one-way dimmer wall switches (WS467 and the like)"},
    {.type = Lamp2Way,
     .word = "lamp2way",
     .dims = true,
     .resumesLevel = true,
     .allLightsOn = true,
     .allLightsOff = true,
     .allUnitsOff = true,
     .twoWay = true,
     .presetLevels = true,
     .hub = DimmingLight,
     .fits = "two-way lamp modules that fade up to their last level (LM14A)"},
    {.type = Socket,
     .word = "socket",
     .allLightsOn = true,
     .allLightsOff = true,
     .allUnitsOff = true,
     .hub = SwitchLight,
     .fits = "screw-in lamp modules that switch but never dim (LM15A, LM15ES, LM15EB)"},
    {.type = Appliance,
     .word = "appliance",
     .allUnitsOff = true,
     .hub = Switch,
     .fits = "appliance modules and switches (AM466, AM486, AD10, WS466)"},
    {.type = Remote,
     .word = "remote",
     .keepsState = false,
     .hub = Triggers,
     .fits = "hand-held, keychain and wall-mount transmitters: their signals are events"},
    // The RF sensors: on an X10 address they send ON and OFF; by a security id (S1A) the
    // security protocol's alert and normal, and a low battery.
    {.type = Motion,
     .word = "motion",
     .hub = BinarySensor,
     .fits = "motion sensors: on when they trip, off after their quiet time or their own OFF "
             "(MS13A and MS14A on an X10 address, MS10A by its security id)"},
    {.type = Door,
     .word = "door",
     .hub = BinarySensor,
     .fits = "door and window sensors, open or closed, by their security id (DS10A, DS12A)"},
    {.type = SecurityRemote,
     .word = "securityremote",
     .keepsState = false,
     .hub = Triggers,
     .fits = "security remotes and key fobs by their security id (SH624, KR10A): arm, "
             "disarm, panic and lights, each an event"},
}};

} // namespace detail

// Every kind, Unknown first (a module heard but not named: it is taken to dim, to answer All
// Units Off and nothing else house-wide, as the plainest lamp module does).
std::span<const ModuleKind> ModuleKinds();
// Looked up for every module a function reaches, so by the enum's number.
inline const ModuleKind& KindOf(ModuleType type) {
    const auto index = static_cast<size_t>(type);
    return index < detail::Kinds.size() ? detail::Kinds[index] : detail::Kinds[0];
}

// "unknown", "lamp", "wallswitch", "lamp2way", "socket", "appliance", "remote", "motion",
// "door", "securityremote".
std::string_view TypeWord(ModuleType type);
// Any letter case; "light", the word of before, means a lamp. Not "unknown".
std::optional<ModuleType> ParseTypeWord(std::string_view word);

} // namespace domira
