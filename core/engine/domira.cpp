#include "core/engine/domira.h"

namespace domira {

Domira::Domira(Platform& p)
    : platform(p), Timer1(p.timers.createTimer()), Timer2(p.timers.createTimer()) {}

bool Domira::enqueue(std::string line) {
    if (lstCommandStack.append(std::move(line)))
        return true;
    setStatusLabel(QueueFullText);
    return false;
}

void Domira::setPanel(int panel, std::string text) {
    if (panel < 1 || panel > 3)
        return;
    panels_[panel - 1] = std::move(text);
    platform.ui.panelChanged(panel, panels_[panel - 1]);
}

void Domira::setStatusLabel(std::string text) {
    lblDDEStatus_ = std::move(text);
    platform.ui.statusLabelChanged(lblDDEStatus_);
    for (const auto& observer : statusLabelObservers)
        observer(lblDDEStatus_);
}

} // namespace domira
