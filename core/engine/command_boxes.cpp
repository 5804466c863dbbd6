#include "core/engine/command_boxes.h"

#include "core/engine/status_board.h"

namespace domira {

MsgResult CommandBoxes::messageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                   MsgButtons buttons) {
    // A question needs its answer now; a box shown outside the loop's work holds nobody.
    if (!holding_ || buttons != MsgButtons::Ok)
        return ui_.messageBox(text, title, icon, buttons);
    held_.push_back({text, title, icon});
    return MsgResult::Ok;
}

void CommandBoxes::showHeld(StatusBoard& status) {
    holding_ = false;
    if (held_.empty())
        return;
    std::vector<Box> boxes;
    boxes.swap(held_);
    const bool waits = ui_.boxesWaitForAUser();
    const std::string before = status.held();
    for (const Box& box : boxes) {
        if (waits)
            status.setHeld(BoxHoldText);
        ui_.messageBox(box.text, box.title, box.icon, MsgButtons::Ok);
    }
    if (waits)
        status.setHeld(before);
}

} // namespace domira
