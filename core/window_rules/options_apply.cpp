#include "core/window_rules/options_apply.h"

#include "core/engine/domira.h"
#include "core/engine/service_loop.h"
#include "core/engine/status_panels.h"
#include "core/window_rules/window_controls.h"

namespace domira {

int RefreshButtonForRate(int16_t rate) {
    for (size_t i = 0; i < RefreshRateButtons.size(); ++i)
        if (RefreshRateButtons[i] == rate)
            return static_cast<int>(i);
    return -1;
}

OptionControls ControlsFromSettings(const State& s, OptionControls c) {
    if (s.CommPort >= 1 && s.CommPort <= 8)
        c.commPort = s.CommPort;
    c.monopolize = s.MonopolizeCommPort;
    if (FindTraits(s.InterfaceType))
        c.interfaceKind = s.InterfaceType;
    c.logIncoming = s.LogIncomingTransmissions;
    c.logOutgoing = s.LogOutgoingTransmissions;
    c.displayClock = s.DisplayClock;
    if (RefreshButtonForRate(s.ClockRefreshRate) >= 0)
        c.clockRefreshRate = s.ClockRefreshRate;
    c.persistentPosition = s.PersistentWindowPosition;
    c.rightClickToConfigure = s.RightClickToConfigure;
    c.descriptionOnly = s.ShowDescriptionOnly;
    return c;
}

OptionsChanges ApplyOptionControls(State& s, const OptionControls& c) {
    const int16_t oldPort = s.CommPort;
    const int16_t oldInterface = s.InterfaceType;
    const bool oldClock = s.DisplayClock;
    OptionsChanges changes;

    if (c.commPort)
        s.CommPort = *c.commPort;
    s.MonopolizeCommPort = c.monopolize;
    if (c.interfaceKind)
        s.InterfaceType = *c.interfaceKind;
    changes.PortChanged = s.CommPort != oldPort || s.InterfaceType != oldInterface;
    // The user chose a model: the word the file held is no longer theirs.
    if (s.InterfaceType != oldInterface)
        s.UnknownInterfaceWord.clear();

    // Taken whether enabled or not: a disabled Log Incoming still counts.
    s.LogIncomingTransmissions = c.logIncoming;
    s.LogOutgoingTransmissions = c.logOutgoing;
    s.DisplayClock = c.displayClock;
    // No button selected keeps a rate from the file that has none (2, say).
    if (c.clockRefreshRate)
        s.ClockRefreshRate = *c.clockRefreshRate;

    if (c.persistentPosition != s.PersistentWindowPosition) {
        s.PersistentWindowPosition = c.persistentPosition;
        changes.moveToDefault = !s.PersistentWindowPosition;
    }
    s.RightClickToConfigure = c.rightClickToConfigure;
    s.ShowDescriptionOnly = c.descriptionOnly;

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
    else if (changes.clockSwitchedOn && ClockShown(app))
        app.commandQueue.append("REFRESHCLOCK");
}

bool IncompatibleInterfaceChange(int16_t current, int chosen) {
    const InterfaceTraits* from = FindTraits(current);
    const InterfaceTraits* to = FindTraits(static_cast<int16_t>(chosen));
    if (!from || !to)
        return chosen != current && (chosen == 0 || current == 0);
    return from->commands != to->commands;
}

} // namespace domira
