#include "core/window_rules/tray_routing.h"

#include "core/engine/domira.h"
#include "core/engine/startup.h"

namespace domira {

TrayAction RouteTrayMessage(TrayClick message, const TrayContext& c) {
    using enum TrayClick;
    if (c.suspended) {
        // The right button pops the menu up on its press, and the window cannot be reached.
        bool pops = message == LeftPress || message == LeftDoubleClick || message == RightPress ||
                    message == RightDoubleClick;
        return pops ? TrayAction::PopUp : TrayAction::Ignore;
    }
    bool left = message == LeftPress || message == LeftDoubleClick;
    bool right = message == RightRelease;
    if (!left && !right)
        return TrayAction::Ignore;
    bool menuButton = c.rightClickToConfigure ? left : right;
    if (menuButton)
        return TrayAction::PopUp;
    if (c.shiftHeld)
        return TrayAction::AskUnload;
    return c.windowVisible ? TrayAction::BringToTop : TrayAction::Configure;
}

PopupEnabling PopupEnablingFor(bool windowVisible, bool suspendChecked) {
    if (windowVisible)
        return {false, false, false, true, true};
    if (suspendChecked)
        return {false, false, true, false, false};
    return {true, true, true, true, true};
}

void TrayMessage(Domira& app, TrayView& view, TrayClick message, bool shiftHeld) {
    TrayContext context{app.state.suspended, app.state.rightClickToConfigure, shiftHeld,
                        app.platform.ui.configWindowVisible()};
    switch (RouteTrayMessage(message, context)) {
    case TrayAction::PopUp:
        view.popUpMenu();
        break;
    case TrayAction::Configure:
        view.openConfigWindow();
        break;
    case TrayAction::BringToTop:
        view.bringConfigWindowToTop();
        break;
    case TrayAction::AskUnload:
        if (app.platform.ui.messageBox(UnloadQuestion, "Domira ~ QUESTION", MsgIcon::Question,
                                       MsgButtons::YesNo) == MsgResult::Yes)
            UnloadRequest(app);
        break;
    case TrayAction::Ignore:
        break;
    }
}

} // namespace domira
