#include "core/windows/options_apply.h"

#include "core/engine/domira.h"
#include "core/engine/service_loop.h"
#include "core/engine/status_panels.h"
#include "core/windows/window_controls.h"

namespace domira {

namespace {

constexpr std::array<int16_t, 4> RefreshRates{1, 5, 10, 0};

template <size_t N> void SelectOnly(std::array<bool, N>& buttons, size_t index) {
    buttons.fill(false);
    buttons[index] = true;
}

// Index of the first selected button from `first`, or -1.
template <size_t N> int FirstSelected(const std::array<bool, N>& buttons, size_t first = 0) {
    for (size_t i = first; i < N; ++i)
        if (buttons[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace

int RefreshButtonForRate(int16_t rate) {
    for (size_t i = 0; i < RefreshRates.size(); ++i)
        if (RefreshRates[i] == rate)
            return static_cast<int>(i);
    return -1;
}

OptionControls ControlsFromSettings(const State& s, OptionControls c) {
    if (s.CommPort >= 1 && s.CommPort <= 8)
        SelectOnly(c.optComm, static_cast<size_t>(s.CommPort));
    c.chkMonopolize = s.MonopolizeCommPort;
    if (s.InterfaceType >= 0 && s.InterfaceType <= 2)
        SelectOnly(c.optInterface, static_cast<size_t>(s.InterfaceType));
    c.chkInterfaceOpts = {s.LogIncomingTransmissions, s.LogOutgoingTransmissions, s.DisplayClock};
    if (int button = RefreshButtonForRate(s.ClockRefreshRate); button >= 0)
        SelectOnly(c.optClockRefreshRate, static_cast<size_t>(button));
    c.chkGeneralOpts = {s.PersistentWindowPosition, s.RightClickToConfigure, s.ShowDescriptionOnly};
    return c;
}

OptionsChanges ApplyOptionControls(State& s, const OptionControls& c) {
    const int16_t oldPort = s.CommPort;
    const int16_t oldInterface = s.InterfaceType;
    const bool oldClock = s.DisplayClock;
    OptionsChanges changes;

    if (int port = FirstSelected(c.optComm, 1); port >= 1)
        s.CommPort = static_cast<int16_t>(port);
    s.MonopolizeCommPort = c.chkMonopolize;
    if (int type = FirstSelected(c.optInterface); type >= 0)
        s.InterfaceType = static_cast<int16_t>(type);
    changes.PortChanged = s.CommPort != oldPort || s.InterfaceType != oldInterface;

    // Taken whether enabled or not: a disabled Log Incoming still counts.
    s.LogIncomingTransmissions = c.chkInterfaceOpts[0];
    s.LogOutgoingTransmissions = c.chkInterfaceOpts[1];
    s.DisplayClock = c.chkInterfaceOpts[2];
    // No button selected keeps a rate from the file that has none (2, say).
    if (int button = FirstSelected(c.optClockRefreshRate); button >= 0)
        s.ClockRefreshRate = RefreshRates[static_cast<size_t>(button)];

    if (c.chkGeneralOpts[0] != s.PersistentWindowPosition) {
        s.PersistentWindowPosition = c.chkGeneralOpts[0];
        changes.moveToDefault = !s.PersistentWindowPosition;
    }
    s.RightClickToConfigure = c.chkGeneralOpts[1];
    s.ShowDescriptionOnly = c.chkGeneralOpts[2];

    changes.clockSwitchedOff = oldClock && !s.DisplayClock;
    changes.clockSwitchedOn = !oldClock && s.DisplayClock;
    return changes;
}

void ApplyOptions(Domira& app, WindowControls& window, const OptionControls& controls) {
    const OptionsChanges changes = ApplyOptionControls(app.state, controls);
    State& s = app.state;
    if (changes.moveToDefault)
        window.moveWindow(s.DefaultLeft, s.DefaultTop);
    if (changes.PortChanged) {
        app.x10().close();
        // A failed open of the old port must not block the new one.
        app.link.portError = 0;
        app.status.setPanel(3, PortPanelText(s.CommPort));
        DropQueuedCommands(app);
        ShowInterfaceInClockPanel(app);
        // Learnt from the old interface; the new one has to report them afresh.
        app.link.monitoredHouseCode = -1;
        app.link.statusValue = -1;
    }
    if (changes.clockSwitchedOff)
        ShowInterfaceInClockPanel(app);
    else if (changes.clockSwitchedOn)
        app.commandQueue.append("REFRESHCLOCK");
}

bool IncompatibleInterfaceChange(int16_t current, int chosen) {
    return chosen != current && (chosen == 0 || current == 0);
}

} // namespace domira
