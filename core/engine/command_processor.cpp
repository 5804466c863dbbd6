#include "core/engine/command_processor.h"
#include "core/engine/command_interface.h"
#include "core/x10/text_case.h"

#include "core/commands/user_commands.h"
#include "core/engine/domira.h"
#include "core/engine/service_loop.h"
#include "core/engine/startup.h"
#include "core/engine/transmission_log.h"
#include "core/interfaces/result_code.h"
#include "core/x10/command_parser.h"
#include "core/x10/numeric.h"
#include "platform/run_error.h"

#include <algorithm>

namespace domira {

namespace {

const std::string Product = "Domira";

// What one line does, and how it ended.
struct Line {
    Domira& app;
    std::string text;
    int16_t rc = 0;
    std::string status;

    void show() { app.status.setLabel(status); }
    void prePoll() {
        if (app.state.InterfaceType != CP290)
            app.ops->ServeIncoming();
    }
};

void Sync(Line& l) {
    Domira& app = l.app;
    l.prePoll();
    l.status = "Synchronize Interface Clock to PC Clock";
    if (app.state.InterfaceType == CP290 || app.state.MonitoredHouseCode != -1) {
        app.state.ClockSyncInProgress = true;
        app.status.setPanel(1, "Setting Interface Clock...");
        try {
            l.rc = app.ops->SyncInterfaceClock();
        } catch (...) {
            app.state.ClockSyncInProgress = false;
            throw;
        }
        l.status += ResultSuffix(l.rc);
        app.state.ClockSyncInProgress = false;
        l.show();
        return;
    }
    app.platform.ui.messageBox("You must enable REFRESH CLOCK DISPLAY in Options\r\n"
                               "to synchronize Clocks.\r\n",
                               Product + " ~ PROBLEM", MsgIcon::Information, MsgButtons::Ok);
    l.status += ";Monitored HouseCode N/A";
    l.show();
}

void ClearPortErrorWithoutWindows(Domira& app) {
    if (app.state.PortDirectivesClearPortError)
        app.link.portError = 0;
}

void Directive(Line& l, const std::string& name, const std::string& value) {
    Domira& app = l.app;
    if (name == "COMMPORT") {
        if (SetCommPort(app, RoundedValue16(value))) {
            ClearPortErrorWithoutWindows(app);
            DropQueuedCommands(app);
            l.status = l.text + ";OK";
            l.show();
            app.ops->ClosePort();
        } else {
            app.status.setLabel(l.text + ";Invalid CommPort");
        }
    } else if (name == "INTERFACE") {
        if (SetInterface(app, value)) {
            ClearPortErrorWithoutWindows(app);
            DropQueuedCommands(app);
            l.status = l.text + ";OK";
            l.show();
            DropIncompatibleUserCommands(app.userCommands, app.state.InterfaceType);
            RebuildTrayMenu(app.userCommands, app.state.ShowDescriptionOnly, app.platform.ui);
            app.ops->ClosePort();
        } else {
            app.status.setLabel(l.text + ";Invalid Interface");
        }
    } else if (name == "ASYNC") {
        l.status = l.text + ";IGNORED-Domira always in Async Mode";
        l.show();
    } else {
        app.status.setLabel(l.text + ";Invalid Directive");
    }
}

void X10Command(Line& l) {
    Domira& app = l.app;
    int16_t house = 0, unit = 0, cmd = 0, level = 0;
    ParseX10Command(l.text, l.rc, app.state.InterfaceType, house, unit, cmd, level);
    if (l.rc == 0) {
        l.prePoll();
        l.rc = DispatchSend(app, house, unit, cmd, level);
        app.interfaceAnswered(l.rc);
        l.status = l.text + ResultSuffix(l.rc);
        if (l.rc == Ok) {
            app.modules.table().commandPerformed(app.state.InterfaceType, house, unit, cmd, level);
            app.status.reportTraffic("sent", l.status);
        }
    } else {
        l.rc = SyntaxError;
        l.status = l.text + "; Syntax Error";
    }
    l.show();
}

void Perform(Line& l, const std::string& key) {
    Domira& app = l.app;
    if (key == "REFRESHCLOCK") {
        l.prePoll();
        l.rc = app.ops->RefreshInterfaceClock();
        app.interfaceAnswered(l.rc);
        l.status = "Clock Refresh" + ResultSuffix(l.rc);
        l.show();
    } else if (key == "CLOSE" || key == "EXIT" || key == "BYE" || key == "CANCEL") {
        app.exitTimer->setPeriod(TerminationCheckMs);
        app.exitTimer->setEnabled(true);
        l.status = l.text + ";OK";
        l.show();
    } else if (key == "RELEASEPORT") {
        DropQueuedCommands(app);
        l.status = l.text + ";OK";
        l.show();
        app.ops->ClosePort();
    } else if (key == "SYNC") {
        Sync(l);
    } else if (key == "SYNCPC") {
        l.prePoll();
        l.rc = DispatchClockToPc(app);
        l.status = "Synchronize PC Clock to Interface Clock" + ResultSuffix(l.rc);
        app.status.setLabel(Product + " ~ " + l.status);
    } else if (size_t eq = l.text.find('='); eq != std::string::npos) {
        Directive(l, l.text.substr(0, eq), l.text.substr(eq + 1));
    } else {
        X10Command(l);
    }
}

} // namespace

std::string ResultSuffix(int16_t rc) {
    switch (rc) {
    case Ok:
        return ";OK";
    case InterfacePowerfail:
        return ";Interface Powerfail";
    case ChecksumMismatch:
        return ";Checksum mismatch";
    case ReplyIncomplete:
        return ";Timed out waiting for response";
    case NoResponse:
        return ";No response from Interface";
    case PortProblem:
        return ";aborted-CommPort Problem";
    default:
        return ";Error " + SignedNumber(rc);
    }
}

void ProcessCommand(Domira& app, const std::string& queued) {
    Line l{app, queued, 0, {}};
    LogSource source = LogSource::Program;
    bool failed = false;
    try {
        for (auto [from, tag] : {std::pair{CommandSource::Bus, LogSource::Bus},
                                 std::pair{CommandSource::Mqtt, LogSource::Mqtt},
                                 std::pair{CommandSource::Web, LogSource::Web}}) {
            const std::string prefix = QueuePrefix(from);
            if (l.text.compare(0, prefix.size(), prefix) == 0) {
                l.text.erase(0, prefix.size());
                source = tag;
                break;
            }
        }
        app.status.setPanel(1, l.text + "  in Progress...");
        std::string key = AsciiUpper(l.text);
        if (key.empty())
            app.status.setLabel("ERROR: No Command String passed.");
        else
            Perform(l, key);
    } catch (const RunError& e) {
        failed = true;
        l.rc = static_cast<int16_t>(e.number());
        l.status += ";Error " + SignedNumber(l.rc);
    } catch (const std::exception&) {
        failed = true;
        l.rc = Internal;
        l.status += ";Error " + SignedNumber(l.rc);
    }
    // After an unexpected failure the port is left as it is.
    if (!failed && !app.state.MonopolizeCommPort)
        app.ops->ClosePort();
    app.status.setPanel(1, l.text + " completed rc=" + std::to_string(l.rc));
    if (app.state.LogOutgoingTransmissions)
        app.transmissionLog.write(source, l.status);
}

int16_t DispatchSend(Domira& app, int16_t House, int16_t Unit, int16_t Cmd, int16_t Level) {
    if (app.link.portError > 0)
        return PortProblem;
    if (app.state.InterfaceType == CP290)
        return app.ops->Cp290Send(House, Unit, Cmd, Level);
    if (app.state.InterfaceType == CM11A || app.state.InterfaceType == CP10A)
        return app.ops->Cm11aSend(House, Unit, Cmd, Level);
    return Ok;
}

int16_t DispatchClockToPc(Domira& app) {
    if (app.link.portError > 0)
        return PortProblem;
    int16_t dow = 0, hours = 0, minutes = 0;
    if (app.state.InterfaceType == CP290)
        return app.ops->Cp290ReadStatus(true, dow, hours, minutes);
    if (app.state.InterfaceType == CM11A || app.state.InterfaceType == CP10A)
        return app.ops->Cm11aReadStatus(true, hours, minutes);
    return Ok;
}

bool SetCommPort(Domira& app, int16_t CommPort) {
    if (CommPort < 1 || CommPort > 8)
        return false;
    app.state.CommPort = CommPort;
    return true;
}

bool SetInterface(Domira& app, const std::string& Interface) {
    std::string name = AsciiUpper(Interface);
    if (name == "CP290")
        app.state.InterfaceType = CP290;
    else if (name == "CM11A")
        app.state.InterfaceType = CM11A;
    else if (name == "CP10A")
        app.state.InterfaceType = CP10A;
    else
        return false;
    return true;
}

} // namespace domira
