#include "core/window_rules/config_window_logic.h"

#include "core/version.h"

#include "core/commands/user_commands.h"
#include "core/engine/domira.h"
#include "core/engine/service_loop.h"
#include "core/engine/status_panels.h"

namespace domira {

namespace {

void ApplyAndClose(Domira& app, ConfigWindowView& view, bool interfaceChangePending) {
    view.applyOptions();
    if (interfaceChangePending)
        DropIncompatibleUserCommands(app.userCommands, app.state.interfaceType);
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    // Only an idle port is released: a command still waiting for its reply (this click runs
    // nested inside its wait) closes the port itself when it ends.
    if (app.commandQueue.empty() && !PortKeptOpen(app) && !app.serviceLoop.busy())
        app.x10().close();
}

void DiscardAndClose(Domira& app, ConfigWindowView& view) {
    view.resetOptions();
    app.userCommands.lines = app.userCommands.linesBeforeEdit;
    view.menuBuilderReload();
}

} // namespace

std::string AboutText(const std::string& interfaceModel) {
    std::string text = std::string("  ") + "Domira" + " ~ " + "Domira" + " v" + ProgramVersion +
                       "\r\n" + "  Build Date: " + "1998/11/11" + "\r\n";
    if (!interfaceModel.empty())
        text += "  Interface: " + interfaceModel + "\r\n";
    return text;
}

void ShowAboutText(ConfigWindowView& view, const std::string& interfaceModel) {
    view.setAboutText(AboutText(interfaceModel));
}

bool BeforePageChange(Domira& app, ConfigWindowView& view, int, int newPage) {
    if (newPage == page::Options) {
        if (app.state.clockSyncInProgress) {
            app.platform.ui.beep();
            app.status.setPanel(1, SyncInProgressText);
            return true;
        }
        app.serviceLoop.pause();
        app.status.setHeld(OptionsHoldText);
        app.status.setPanel(1, SuspendingText);
        return false;
    }
    if (app.serviceLoop.resume(app.state.interval)) {
        app.status.setHeld("");
        app.status.setPanel(1, ResumingText);
    }
    if (newPage == page::About)
        ShowAboutText(view, InterfaceName(app.state.interfaceType));
    return false;
}

bool SelectPage(Domira& app, ConfigWindowView& view, int index) {
    int current = view.currentPage();
    if (current == index)
        return true;
    if (BeforePageChange(app, view, current, index))
        return false;
    view.showPage(index);
    return true;
}

void OpenConfigWindow(Domira& app, ConfigWindowView& view) {
    SelectPage(app, view, page::MenuBuilder);
    view.menuBuilderOpening();
    app.userCommands.linesBeforeEdit = app.userCommands.lines;
    if (ClockShown(app) && app.state.clockRefreshRate == 0)
        app.commandQueue.append("REFRESHCLOCK");
    view.showWindow();
}

void WindowButtonClick(Domira& app, ConfigWindowView& view, WindowButton button) {
    if (button == WindowButton::Help) {
        view.openHelp(app.state.helpFilePath);
        return;
    }
    bool pending = !view.pageEnabled(page::MenuBuilder);
    if (pending)
        view.setPageEnabled(page::MenuBuilder, true);
    if (button == WindowButton::Ok)
        ApplyAndClose(app, view, pending);
    else
        DiscardAndClose(app, view);
    if (app.serviceLoop.resume(app.state.interval))
        app.status.setHeld("");
    view.hideWindow();
}

} // namespace domira
