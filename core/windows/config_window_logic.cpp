#include "core/windows/config_window_logic.h"

#include "core/commands/user_commands.h"
#include "core/engine/domira.h"

namespace domira {

namespace {

void RestartServiceLoop(Domira& app) {
    if (app.Timer2->period() == 0)
        app.Timer2->setPeriod(app.state.Interval);
}

void ApplyAndClose(Domira& app, ConfigWindowView& view, bool interfaceChangePending) {
    view.applyOptions();
    if (interfaceChangePending)
        CNV_Scrub_Listbox(app);
    CONFIG_Setup_Menu_Popup(app);
    // Only an idle port is released: a command still waiting for its reply (this click runs
    // nested inside its wait) closes the port itself when it ends.
    if (app.lstCommandStack.empty() && !app.state.MonopolizeCommPort && !app.LoopBusy)
        app.ops->CommPort_CLOSE();
}

void DiscardAndClose(Domira& app, ConfigWindowView& view) {
    view.resetOptions();
    app.lstMenuItems = app.lstBackupMenuItems;
    view.menuBuilderReload();
}

} // namespace

std::string AboutText() {
    return std::string("  ") + "Domira" + " ~ " + "Domira" + " v" + "1.12" + "\r\n" +
           "  Build Date: " + "1998/11/11" + "\r\n";
}

void INIT_About_Text(ConfigWindowView& view) {
    view.setAboutText(AboutText());
}

bool tabDomira_BeforeChange(Domira& app, ConfigWindowView& view, int, int newPage) {
    if (newPage == page::Options) {
        if (app.state.ClockSyncInProgress) {
            app.platform.ui.beep();
            app.setPanel(1, SyncInProgressText);
            return true;
        }
        app.Timer2->setPeriod(0);
        app.setPanel(1, SuspendingText);
        return false;
    }
    if (app.Timer2->period() == 0) {
        app.Timer2->setPeriod(app.state.Interval);
        app.setPanel(1, ResumingText);
    }
    if (newPage == page::About)
        INIT_About_Text(view);
    return false;
}

bool SelectPage(Domira& app, ConfigWindowView& view, int index) {
    int current = view.currentPage();
    if (current == index)
        return true;
    if (tabDomira_BeforeChange(app, view, current, index))
        return false;
    view.showPage(index);
    return true;
}

void OpenConfigWindow(Domira& app, ConfigWindowView& view) {
    SelectPage(app, view, page::MenuBuilder);
    view.menuBuilderOpening();
    app.lstBackupMenuItems = app.lstMenuItems;
    if (app.state.DisplayClock && app.state.ClockRefreshRate == 0)
        app.enqueue("REFRESHCLOCK");
    view.showWindow();
}

void cmdDomira_Click(Domira& app, ConfigWindowView& view, int index) {
    if (index == 2) {
        view.openHelp(app.state.HelpFilePath);
        return;
    }
    if (index != 0 && index != 1)
        return;
    bool pending = !view.pageEnabled(page::MenuBuilder);
    if (pending)
        view.setPageEnabled(page::MenuBuilder, true);
    if (index == 0)
        ApplyAndClose(app, view, pending);
    else
        DiscardAndClose(app, view);
    RestartServiceLoop(app);
    view.hideWindow();
}

} // namespace domira
