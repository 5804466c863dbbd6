#include "core/window_rules/panel_click.h"

#include "core/engine/domira.h"

namespace domira {

namespace {

const char* const InformationTitle = "Domira ~ INFORMATION";

void ShowPortState(Domira& app) {
    bool open = false;
    try {
        open = app.x10().isOpen();
    } catch (...) {
        // A port whose state cannot be read counts as closed.
    }
    app.platform.ui.messageBox(open ? "CommPort is OPEN." : "CommPort is CLOSED.", InformationTitle,
                               MsgIcon::None, MsgButtons::Ok);
}

void OfferClockRefresh(Domira& app) {
    if (!app.state.displayClock) {
        app.platform.ui.messageBox("Clock Display is disabled.", InformationTitle, MsgIcon::None,
                                   MsgButtons::Ok);
        return;
    }
    if (app.platform.ui.messageBox("Refresh Clock Display Now?", "Domira ~ QUESTION",
                                   MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes)
        app.commandQueue.append("REFRESHCLOCK");
}

} // namespace

PanelKind ClassifyPanelText(const std::string& text) {
    std::string head = text.substr(0, 4);
    if (head == "Comm")
        return PanelKind::Port;
    if (head == "CP29" || head == "CM11" || head == "CP10")
        return PanelKind::Clock;
    return PanelKind::Other;
}

void StatusPanelClick(Domira& app, int panel) {
    if (panel < 1 || panel > 3)
        return;
    try {
        switch (ClassifyPanelText(app.status.panel(panel))) {
        case PanelKind::Port:
            ShowPortState(app);
            break;
        case PanelKind::Clock:
            OfferClockRefresh(app);
            break;
        case PanelKind::Other:
            break;
        }
    } catch (...) {
        // Clicks never fail visibly.
    }
}

} // namespace domira
