/*
 * Takes a command text from another program and either refuses it with a status label, suspends or
 * resumes the service at once, or puts it on the queue behind a DDE= tag. Suspending goes through
 * the menu's toggle, which sets the check mark and the state together. A true result means the
 * text was too long, was not queued, or threw.
 */
#include "core/engine/dde.h"

#include "core/engine/domira.h"
#include "core/engine/transmission_log.h"

#include <algorithm>

namespace domira {

bool DdeExecute(Domira& app, const std::string& command) {
    try {
        if (app.Timer1->period() > 0) {
            app.setStatusLabel(ShutdownIgnoredText);
            return false;
        }
        if (command.empty()) {
            app.setStatusLabel(NoCommandText);
            return false;
        }
        if (command.size() > MaxCommandLength) {
            app.setStatusLabel(CommandTooLongText);
            return true;
        }
        std::string text = UpperCommand(command);
        app.setStatusLabel(AcceptedText(text));
        bool comma = text.find(',') != std::string::npos;
        // The comma is noted before it is replaced, as it also picks the tag: A1,ON is queued as
        // DDE=~A1~ON.
        std::replace(text.begin(), text.end(), ',', '~');
        if (comma)
            return !app.enqueue("DDE=~" + text);
        if (text == "SUSPEND") {
            // The click toggles, so without this test a second SUSPEND would resume.
            if (!app.state.Suspended)
                mnuSuspend_Click(app);
            return false;
        }
        if (text == "UNSUSPEND") {
            if (app.state.Suspended)
                mnuSuspend_Click(app);
            return false;
        }
        return !app.enqueue("DDE=" + text);
    } catch (...) {
        return true;
    }
}

void mnuSuspend_Click(Domira& app) {
    app.mnuSuspendChecked = !app.mnuSuspendChecked;
    Suspend_Domira(app, app.mnuSuspendChecked);
}

void Suspend_Domira(Domira& app, bool Suspend) {
    State& s = app.state;
    s.Suspended = Suspend;
    app.Timer2->setEnabled(!Suspend);
    if (Suspend)
        app.ops->CommPort_CLOSE();
    std::string text = Suspend ? "SUSPEND;OK" : "UNSUSPEND;OK";
    app.setStatusLabel(text);
    if (s.LogOutgoingTransmissions)
        Write_Log(app, -2, text);
    if (Suspend && app.platform.ui.configWindowVisible())
        app.platform.ui.hideConfigWindow();
}

} // namespace domira
