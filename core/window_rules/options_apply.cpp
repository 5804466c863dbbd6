#include "core/window_rules/options_apply.h"

#include "core/engine/domira.h"
#include "core/engine/service_loop.h"
#include "core/engine/status_panels.h"
#include "core/window_rules/window_controls.h"

namespace domira {

int RefreshButtonForRate(int rate) {
    for (size_t i = 0; i < RefreshRateButtons.size(); ++i)
        if (RefreshRateButtons[i] == rate)
            return static_cast<int>(i);
    return -1;
}

OptionControls ControlsFromSettings(const State& s, OptionControls c) {
    if (s.commPort >= 1 && s.commPort <= 8)
        c.commPort = s.commPort;
    c.monopolize = s.monopolizeCommPort;
    if (FindTraits(s.interfaceType))
        c.interfaceKind = s.interfaceType;
    c.logIncoming = s.logIncomingTransmissions;
    c.logOutgoing = s.logOutgoingTransmissions;
    c.displayClock = s.displayClock;
    if (RefreshButtonForRate(s.clockRefreshRate) >= 0)
        c.clockRefreshRate = s.clockRefreshRate;
    c.persistentPosition = s.persistentWindowPosition;
    c.rightClickToConfigure = s.rightClickToConfigure;
    c.descriptionOnly = s.showDescriptionOnly;
    return c;
}

OptionsChanges ApplyOptionControls(State& s, const OptionControls& c) {
    const int oldPort = s.commPort;
    const int oldInterface = s.interfaceType;
    const bool oldClock = s.displayClock;
    OptionsChanges changes;

    if (c.commPort)
        s.commPort = *c.commPort;
    s.monopolizeCommPort = c.monopolize;
    if (c.interfaceKind)
        s.interfaceType = *c.interfaceKind;
    changes.portChanged = s.commPort != oldPort || s.interfaceType != oldInterface;
    // The user chose a model: the word the file held is no longer theirs.
    if (s.interfaceType != oldInterface)
        s.unknownInterfaceWord.clear();

    // Taken whether enabled or not: a disabled Log Incoming still counts.
    s.logIncomingTransmissions = c.logIncoming;
    s.logOutgoingTransmissions = c.logOutgoing;
    s.displayClock = c.displayClock;
    // No button selected keeps a rate from the file that has none (2, say).
    if (c.clockRefreshRate)
        s.clockRefreshRate = *c.clockRefreshRate;

    if (c.persistentPosition != s.persistentWindowPosition) {
        s.persistentWindowPosition = c.persistentPosition;
        changes.moveToDefault = !s.persistentWindowPosition;
    }
    s.rightClickToConfigure = c.rightClickToConfigure;
    s.showDescriptionOnly = c.descriptionOnly;

    changes.clockSwitchedOff = oldClock && !s.displayClock;
    changes.clockSwitchedOn = !oldClock && s.displayClock;
    return changes;
}

void ApplyOptions(Domira& app, WindowControls& window, const OptionControls& controls) {
    const OptionsChanges changes = ApplyOptionControls(app.state, controls);
    State& s = app.state;
    if (changes.moveToDefault)
        window.moveWindow(s.defaultLeft, s.defaultTop);
    if (changes.portChanged) {
        app.x10().close();
        // A failed open of the old port must not block the new one.
        app.link.portError = 0;
        app.status.setPanel(3, PortPanelText(s.commPort));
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

bool IncompatibleInterfaceChange(int current, int chosen) {
    const InterfaceTraits* from = FindTraits(current);
    const InterfaceTraits* to = FindTraits(static_cast<int>(chosen));
    if (!from || !to)
        return chosen != current && (chosen == 0 || current == 0);
    return from->commands != to->commands;
}

} // namespace domira
