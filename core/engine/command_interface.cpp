#include "core/engine/command_interface.h"
#include "core/engine/service_loop.h"

#include "core/engine/command_processor.h"
#include "core/engine/domira.h"
#include "core/engine/transmission_log.h"

#include <algorithm>

namespace domira {

bool ExecuteFromBus(Domira& app, const std::string& command, CommandSource source,
                    const std::string& origin) {
    try {
        if (app.terminationPending()) {
            app.status.setLabel(ShutdownIgnoredText);
            return false;
        }
        if (command.empty()) {
            app.status.setLabel(NoCommandText);
            return false;
        }
        if (command.size() > MaxCommandLength) {
            app.status.setLabel(CommandTooLongText);
            return true;
        }
        std::string text = UpperCommand(command);
        app.status.setLabel(AcceptedText(text));
        bool comma = text.find(',') != std::string::npos;
        std::replace(text.begin(), text.end(), ',', '~');
        if (comma)
            return !app.commandQueue.append("~" + text, source, origin);
        if (const Directive* directive = FindDirective(text); directive && directive->onArrival) {
            directive->onArrival(app, LogSourceOf(source));
            return false;
        }
        return !app.commandQueue.append(text, source, origin);
    } catch (...) {
        return true;
    }
}

void ToggleSuspend(Domira& app, LogSource source) {
    app.suspendChecked = !app.suspendChecked;
    SetSuspended(app, app.suspendChecked, source);
}

void SetSuspended(Domira& app, bool suspend, LogSource source) {
    State& s = app.state;
    s.suspended = suspend;
    app.serviceLoop.setTicking(!suspend);
    if (suspend)
        app.x10().close();
    std::string text = suspend ? "SUSPEND;OK" : "UNSUSPEND;OK";
    app.status.setLabel(text);
    if (s.logOutgoingTransmissions)
        app.transmissionLog.write(source, text);
    if (suspend && app.platform.ui.configWindowVisible())
        app.platform.ui.hideConfigWindow();
    // What was queued meanwhile starts now, as a line queued while idle does.
    if (!suspend && !app.commandQueue.empty())
        RequestPromptTick(app);
}

} // namespace domira
