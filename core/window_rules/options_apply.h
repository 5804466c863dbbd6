#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace domira {

struct Domira;
struct State;
class WindowControls;

// What the Options page's controls say. A choice of buttons none of which is selected is
// empty.
struct OptionControls {
    std::optional<int> commPort; // 1..8
    bool monopolize = false;
    std::optional<int> interfaceKind; // an InterfaceKind
    bool logIncoming = false;
    bool logOutgoing = false;
    bool displayClock = false;
    std::optional<int> clockRefreshRate; // minutes; 0 refreshes on demand only
    bool persistentPosition = false;
    bool rightClickToConfigure = false;
    bool descriptionOnly = false;
};

// The rates the refresh buttons stand for, in the buttons' order.
inline constexpr std::array<int, 4> RefreshRateButtons{1, 5, 10, 0};
// Refresh button index for a rate in minutes, -1 for a rate that has no button.
int RefreshButtonForRate(int rate);

// The controls after showSettings: `current` with every control set from the settings.
// A port, interface or refresh rate without a button leaves those buttons as they were.
OptionControls ControlsFromSettings(const State& state, OptionControls current);

// What applying the controls changed, for the follow-up.
struct OptionsChanges {
    bool portChanged = false;   // port or interface
    bool moveToDefault = false; // persistent window position switched off
    bool clockSwitchedOff = false;
    bool clockSwitchedOn = false;
};

// The settings from the controls (a selection that is missing keeps its setting).
OptionsChanges ApplyOptionControls(State& state, const OptionControls& controls);

// applySettings: applies the controls and performs the follow-up of the changes: window move,
// port close and queue purge after a port or interface change, clock panel or refresh request
// after a clock display switch.
void ApplyOptions(Domira& app, WindowControls& window, const OptionControls& controls);

// The interface rule: whether choosing interface `chosen` while the setting is `current` is a
// change between the CP290 and the CM11A/CP10A kind, which asks for a scrub of the user commands.
bool IncompatibleInterfaceChange(int current, int chosen);

inline constexpr const char* InterfaceWarningText =
    "Warning: Any X-10 Commands that you've defined\r\n"
    "that are incompatible with the new interface type\r\n"
    "will be discarded if you proceed with this change.";
inline constexpr const char* InterfaceWarningTitle = "Domira ~ WARNING";

} // namespace domira
