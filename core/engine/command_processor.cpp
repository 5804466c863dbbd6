#include "core/engine/command_processor.h"
#include "core/engine/command_interface.h"
#include "core/x10/text_case.h"

#include "core/commands/user_commands.h"
#include "core/drivers/result.h"
#include "core/engine/clock_ops.h"
#include "core/engine/domira.h"
#include "core/engine/incoming_monitor.h"
#include "core/engine/service_loop.h"
#include "core/engine/startup.h"
#include "core/engine/stored_schedule.h"
#include "core/engine/transmission_log.h"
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
    Result rc;
    std::string status;

    // The reason goes first, so that a caller who sees the outcome already has it.
    void show() {
        app.status.setReason(reason());
        app.status.setLabel(status);
    }
    std::string reason() const {
        if (rc == PortProblem)
            return app.link.portProblem;
        return rc.code() ? std::string() : rc.text();
    }
    void prePoll() {
        if (app.x10().traits().answersPolls)
            ServeIncoming(app);
    }
};

void Sync(Line& l) {
    Domira& app = l.app;
    l.prePoll();
    l.status = "Synchronize Interface Clock to PC Clock";
    if (app.x10().clockSettable()) {
        app.state.clockSyncInProgress = true;
        app.status.setPanel(1, "Setting Interface Clock...");
        try {
            l.rc = SyncInterfaceClock(app);
        } catch (...) {
            app.state.clockSyncInProgress = false;
            throw;
        }
        l.status += ResultSuffix(l.rc);
        app.state.clockSyncInProgress = false;
        l.show();
        return;
    }
    app.boxes.messageBox("You must enable REFRESH CLOCK DISPLAY in Options\r\n"
                         "to synchronize Clocks.\r\n",
                         Product + " ~ PROBLEM", MsgIcon::Information, MsgButtons::Ok);
    l.status += ";Monitored HouseCode N/A";
    l.show();
}

void ClearPortErrorWithoutWindows(Domira& app) {
    if (app.state.portDirectivesClearPortError)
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
            app.x10().close();
        } else {
            app.status.setLabel(l.text + ";Invalid CommPort");
        }
    } else if (name == "INTERFACE") {
        if (SetInterface(app, value)) {
            ClearPortErrorWithoutWindows(app);
            DropQueuedCommands(app);
            l.status = l.text + ";OK";
            l.show();
            DropIncompatibleUserCommands(app.userCommands, app.state.interfaceType);
            RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
            app.x10().close();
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

void PerformX10Command(Line& l) {
    Domira& app = l.app;
    std::optional<X10Command> command =
        ParseX10Command(l.text, TraitsOf(app.state.interfaceType).commands);
    if (command) {
        l.prePoll();
        app.holdSentTraffic();
        try {
            l.rc = DispatchSend(app, *command);
        } catch (...) {
            app.releaseSentTraffic();
            throw;
        }
        app.interfaceAnswered(l.rc);
        app.releaseSentTraffic();
        l.status = l.text + ResultSuffix(l.rc);
        if (l.rc == Ok)
            app.status.reportTraffic("sent", l.status);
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
        l.rc = RefreshInterfaceClock(app);
        app.interfaceAnswered(l.rc);
        l.status = "Clock Refresh" + ResultSuffix(l.rc);
        l.show();
    } else if (StopsProgram(key)) {
        app.exitTimer->setPeriod(TerminationCheckMs);
        app.exitTimer->setEnabled(true);
        l.status = l.text + ";OK";
        l.show();
    } else if (key == "RELEASEPORT") {
        DropQueuedCommands(app);
        l.status = l.text + ";OK";
        l.show();
        app.x10().close();
    } else if (key == "SYNC") {
        Sync(l);
    } else if (key == UploadScheduleDirective) {
        l.prePoll();
        UploadOutcome outcome = UploadSchedule(app);
        l.rc = outcome.rc;
        l.status = outcome.status;
        l.show();
    } else if (key == "SYNCPC") {
        l.prePoll();
        l.rc = DispatchClockToPc(app);
        l.status = "Synchronize PC Clock to Interface Clock" + ResultSuffix(l.rc);
        app.status.setReason(l.reason());
        app.status.setLabel(Product + " ~ " + l.status);
    } else if (size_t eq = l.text.find('='); eq != std::string::npos) {
        Directive(l, l.text.substr(0, eq), l.text.substr(eq + 1));
    } else {
        PerformX10Command(l);
    }
}

} // namespace

bool StopsProgram(const std::string& command) {
    std::string key = AsciiUpper(command);
    return key == "CLOSE" || key == "EXIT" || key == "BYE" || key == "CANCEL";
}

std::string ResultSuffix(const Result& result) {
    if (std::optional<ResultCode> code = result.code()) {
        switch (*code) {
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
        case NotSupported:
            return ";not supported by this interface";
        case ProgramTooBig:
            return ";too big for the interface's memory";
        default:
            break;
        }
    }
    // A run-time error, and the codes that have no text of their own, show their number.
    return ";Error " + SignedNumber(result.number());
}

void ProcessCommand(Domira& app, const QueuedLine& queued) {
    Line l{app, queued.text, Ok, {}};
    const LogSource source = LogSourceOf(queued.source);
    bool failed = false;
    // An outcome that sets no reason of its own (an invalid directive) leaves none of an earlier
    // one.
    if (!app.status.reason().empty())
        app.status.setReason("");
    try {
        app.status.setPanel(1, l.text + "  in Progress...");
        std::string key = AsciiUpper(l.text);
        UpdateInterfaceClockOffset(app);
        RenewStoredScheduleForTheYear(app);
        if (key.empty())
            app.status.setLabel("ERROR: No Command String passed.");
        else
            Perform(l, key);
    } catch (const RunError& e) {
        failed = true;
        l.rc = Result::RunTimeError(e);
        l.status += ResultSuffix(l.rc);
    } catch (const std::exception&) {
        failed = true;
        l.rc = Internal;
        l.status += ResultSuffix(l.rc);
    }
    // After an unexpected failure the port is left as it is.
    if (!failed && !PortKeptOpen(app))
        app.x10().close();
    app.status.setPanel(1, l.text + " completed rc=" + std::to_string(l.rc.number()));
    if (app.state.logOutgoingTransmissions)
        app.transmissionLog.write(source, l.status, queued.origin);
}

Result DispatchSend(Domira& app, const X10Command& command) {
    if (app.link.portError > 0)
        return PortProblem;
    return app.x10().send(command);
}

Result DispatchClockToPc(Domira& app) {
    if (app.link.portError > 0)
        return PortProblem;
    return app.x10().readClock(true).result;
}

bool SetCommPort(Domira& app, int commPort) {
    if (commPort < 1 || commPort > 8)
        return false;
    app.state.commPort = commPort;
    return true;
}

bool SetInterface(Domira& app, const std::string& interface) {
    const InterfaceTraits* traits = FindTraitsByName(interface);
    if (!traits)
        return false;
    app.state.interfaceType = traits->kind;
    app.state.unknownInterfaceWord.clear();
    app.x10();
    return true;
}

} // namespace domira
