/*
 * Stores a panel or label text first and then passes on the stored copy, because the argument has
 * been moved from by then.
 */
#include "core/engine/status_board.h"

namespace domira {

void StatusBoard::setPanel(int panel, std::string text) {
    if (panel < 1 || panel > 3)
        return;
    panels_[panel - 1] = std::move(text);
    ui_.panelChanged(panel, panels_[panel - 1]);
}

void StatusBoard::setLabel(std::string text) {
    label_ = std::move(text);
    ui_.statusLabelChanged(label_);
    for (const auto& observer : labelObservers_)
        observer(label_);
}

} // namespace domira
