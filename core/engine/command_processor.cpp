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
} // namespace

// What one line does, and how it ended.
struct ProcessedLine {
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

namespace {

using Line = ProcessedLine;

void RefreshClock(Line& l, const std::string&) {
    Domira& app = l.app;
    l.prePoll();
    l.rc = RefreshInterfaceClock(app);
    app.interfaceAnswered(l.rc);
    l.status = "Clock Refresh" + ResultSuffix(l.rc);
    l.show();
}

void Sync(Line& l, const std::string&) {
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

void SyncPc(Line& l, const std::string&) {
    Domira& app = l.app;
    l.prePoll();
    l.rc = DispatchClockToPc(app);
    l.status = "Synchronize PC Clock to Interface Clock" + ResultSuffix(l.rc);
    app.status.setReason(l.reason());
    app.status.setLabel(Product + " ~ " + l.status);
}

void Suspend(Domira& app, LogSource source) {
    if (!app.state.suspended)
        ToggleSuspend(app, source);
}

void Unsuspend(Domira& app, LogSource source) {
    if (app.state.suspended)
        ToggleSuspend(app, source);
}

void ReleasePort(Line& l, const std::string&) {
    Domira& app = l.app;
    DropQueuedCommands(app);
    l.status = l.text + ";OK";
    l.show();
    app.x10().close();
}

void ClearPortErrorWithoutWindows(Domira& app) {
    if (app.state.portDirectivesClearPortError)
        app.link.portError = 0;
}

// A new port or interface: the lines queued for the old one are dropped, and the directive says
// so; the caller lets the old port go once it has done its own part.
void TakeNewLink(Line& l) {
    ClearPortErrorWithoutWindows(l.app);
    DropQueuedCommands(l.app);
    l.status = l.text + ";OK";
    l.show();
}

void CommPort(Line& l, const std::string& value) {
    Domira& app = l.app;
    if (!SetCommPort(app, RoundedValue16(value))) {
        app.status.setLabel(l.text + ";Invalid CommPort");
        return;
    }
    TakeNewLink(l);
    app.x10().close();
}

void Interface(Line& l, const std::string& value) {
    Domira& app = l.app;
    if (!SetInterface(app, value)) {
        app.status.setLabel(l.text + ";Invalid Interface");
        return;
    }
    TakeNewLink(l);
    DropIncompatibleUserCommands(app.userCommands, app.state.interfaceType);
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    app.x10().close();
}

void Async(Line& l, const std::string&) {
    l.status = l.text + ";IGNORED-Domira always in Async Mode";
    l.show();
}

void Upload(Line& l, const std::string&) {
    l.prePoll();
    UploadOutcome outcome = UploadSchedule(l.app);
    l.rc = outcome.rc;
    l.status = outcome.status;
    l.show();
}

// Ends the program once the lines queued before it are done.
void EndProgram(Line& l, const std::string&) {
    Domira& app = l.app;
    app.exitTimer->setPeriod(TerminationCheckMs);
    app.exitTimer->setEnabled(true);
    l.status = l.text + ";OK";
    l.show();
}

constexpr Directive DirectiveTable[] = {
    {"REFRESHCLOCK", RefreshClock, nullptr},
    {"SYNC", Sync, nullptr},
    {"SYNCPC", SyncPc, nullptr},
    // Taken at once, so that a suspension also stops what is queued.
    {"SUSPEND", nullptr, Suspend},
    {"UNSUSPEND", nullptr, Unsuspend},
    {"RELEASEPORT", ReleasePort, nullptr},
    {"COMMPORT=", CommPort, nullptr},
    {"INTERFACE=", Interface, nullptr},
    {"ASYNC=", Async, nullptr},
    {UploadScheduleDirective, Upload, nullptr},
    {"EXIT", EndProgram, nullptr},
    {"CLOSE", EndProgram, nullptr},
    {"BYE", EndProgram, nullptr},
    {"CANCEL", EndProgram, nullptr},
};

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

void Perform(Line& l) {
    const Directive* directive = FindDirective(l.text);
    const size_t eq = l.text.find('=');
    if (directive && directive->perform)
        directive->perform(l, eq == std::string::npos ? std::string() : l.text.substr(eq + 1));
    else if (eq != std::string::npos)
        l.app.status.setLabel(l.text + ";Invalid Directive");
    else
        PerformX10Command(l);
}

} // namespace

std::span<const Directive> Directives() {
    return DirectiveTable;
}

const Directive* FindDirective(const std::string& command) {
    const size_t eq = command.find('=');
    const std::string word =
        eq == std::string::npos ? AsciiUpper(command) : command.substr(0, eq + 1);
    for (const Directive& d : DirectiveTable)
        if (d.word == word)
            return &d;
    return nullptr;
}

bool StopsProgram(const std::string& command) {
    const Directive* directive = FindDirective(command);
    return directive && directive->perform == EndProgram;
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
        UpdateInterfaceClockOffset(app);
        RenewStoredScheduleForTheYear(app);
        if (l.text.empty())
            app.status.setLabel("ERROR: No Command String passed.");
        else
            Perform(l);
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
