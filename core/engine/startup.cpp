#include "core/engine/startup.h"
#include "core/engine/stored_schedule.h"

#include "core/commands/user_commands.h"
#include "core/engine/domira.h"
#include "core/engine/service_loop.h"
#include "core/engine/status_panels.h"
#include "core/engine/transmission_log.h"
#include "core/engine/window_geometry.h"
#include "core/settings/settings_file.h"
#include "core/settings/settings_location.h"
#include "core/x10/code_tables.h"
#include "platform/profile_file.h"

#include <cstdio>
#include <cstdlib>

namespace domira {

namespace {

// Said where each kind of user looks: the status bar, the log, and standard error (the journal,
// for the service).
void ReportUnknownInterface(Domira& app) {
    const State& s = app.state;
    if (s.unknownInterfaceWord.empty())
        return;
    const std::string text = "Interface=" + s.unknownInterfaceWord +
                             " names no interface Domira drives; using the " +
                             TraitsOf(s.interfaceType).name;
    app.status.setPanel(1, text);
    app.transmissionLog.write(LogSource::Program, text);
    std::fprintf(stderr, "Domira: %s\n", text.c_str());
}

// A serial port that is not monopolised is open only while a command runs, and the power line's
// traffic is heard only then; whoever set up modules, a hub or the web page for it would
// otherwise wait for it in silence.
void SayWhenHeardTrafficWaits(Domira& app) {
    const InterfaceTraits& traits = TraitsOf(app.state.interfaceType);
    if (traits.linkKind != LinkKind::Serial || !HearsAnything(traits) || WatchingIncoming(app))
        return;
    ProfileFile file(app.state.iniPath);
    bool wanted = !file.keys("Modules").empty() ||
                  !file.read("MQTT", "Host").value_or("").empty() ||
                  !file.read("Web", "Listen").value_or("").empty();
    if (wanted)
        app.transmissionLog.write(LogSource::Program,
                                  "Traffic on the power line is heard only while the port is open "
                                  "for a command: set MonopolizeCommPort=True and "
                                  "LogIncomingTransmissions=True to hear it all the time");
}

} // namespace

void MainStartSequence(Domira& app, MainWindowHooks& window, const std::string& programDirectory) {
    State& s = app.state;
    s.defaultLeft = DesignLeft;
    s.defaultTop = DesignTop;
    app.state.windowLeft = DesignLeft;
    app.state.windowTop = DesignTop;
    window.setCaption(std::string("Domira") + " ~ " + "Domira");
    SetDefaults(s, programDirectory);
    s.iniPath = SettingsPathFor(s.programDirectory);
    window.selectFirstTab();
    window.addTrayIcon();
    ReadSettings(app.state, app.userCommands);
    DeriveWaits(s);
    ReportUnknownInterface(app);
    app.modules.start(ProfileFile(s.iniPath), [&app](const std::string& problem) {
        app.transmissionLog.write(LogSource::Program, problem);
    });
    window.setTabCaptions("Menu Builder|Log|Options|About");
    DropIncompatibleUserCommands(app.userCommands, app.state.interfaceType);
    window.setupOptionControls();
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    window.disableCommandBuilder();
    if (s.persistentWindowPosition) {
        app.state.windowLeft = s.savedLeft;
        app.state.windowTop = s.savedTop;
        app.platform.ui.moveConfigWindow(s.savedLeft, s.savedTop);
    } else {
        WindowPosition at = CentreWindow(app, ConfigWindowWidth, ConfigWindowHeight);
        app.state.windowLeft = at.left;
        app.state.windowTop = at.top;
    }
    ShowInterfaceInClockPanel(app);
    if (ClockShown(app) && s.clockRefreshRate != 0)
        app.commandQueue.append("REFRESHCLOCK");
    LoadStoredSchedule(app);
    UploadScheduleIfChanged(app);
    app.status.setPanel(3, PortPanelText(s.commPort));
    app.exitTimer->onTick = [&app] { ExitTimerTick(app); };
    app.serviceLoop.onTick = [&app](TickKind kind) { ServiceTick(app, kind); };
    app.serviceLoop.start(s.interval);
    // A kept-open port is open from the start, so the first traffic heard is not missed.
    if (PortKeptOpen(app))
        app.x10().open();
    SayWhenHeardTrafficWaits(app);
}

WindowPosition CentreWindow(Domira& app, int width, int height) {
    WindowPosition at = CentredPosition(app.platform.ui.screenWidth(),
                                        app.platform.ui.screenHeight(), width, height);
    app.platform.ui.moveConfigWindow(at.left, at.top);
    return at;
}

void UnloadRequest(Domira& app) {
    ExitSequence(app);
}

void ExitSequence(Domira& app) {
    app.platform.ui.removeTrayIcon();
    try {
        app.x10().close();
    } catch (...) {
        // A port that cannot be closed must not keep the settings from being saved.
    }
    // Each of these is worth less than the settings, and none may cost another its turn: the
    // module states are kept on disk before the hub is told goodbye.
    try {
        app.modules.exit();
    } catch (...) {
    }
    for (const auto& step : app.beforeExit) {
        try {
            step();
        } catch (...) {
        }
    }
    SaveSettings(app.state, app.userCommands);
    app.platform.ui.closeHelp();
    app.platform.process.endProcess(0);
    std::abort(); // endProcess does not return
}

// With an empty queue UnloadRequest ends the process, so the lines after it run only while
// commands are waiting; they set the period again and renew the label.
void ExitTimerTick(Domira& app) {
    if (app.commandQueue.empty())
        UnloadRequest(app);
    app.exitTimer->setPeriod(TerminationCheckMs);
    app.status.setLabel(std::string("Domira") +
                        " ~ Program Termination pending; queued commands in progress");
}

} // namespace domira
