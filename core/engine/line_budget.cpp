/*
 * Limits how many lines are written per window and reports the rest as one count. The first line
 * opens the window, and its end leaves it closed until another line comes.
 */
#include "core/engine/line_budget.h"

namespace domira {

LineBudget::LineBudget(TimerFactory& timers, int linesPerWindow, int windowMs, std::string leftOut,
                       Write write)
    : window_(timers.createTimer()), linesPerWindow_(linesPerWindow), windowMs_(windowMs),
      prefix_(std::move(leftOut)), write_(std::move(write)) {
    window_->onTick = [this] { windowEnds(); };
}

void LineBudget::write(const std::string& line) {
    if (window_->period() == 0)
        window_->setPeriod(windowMs_);
    if (written_ >= linesPerWindow_) {
        ++leftOut_;
        return;
    }
    ++written_;
    write_(line);
}

void LineBudget::windowEnds() {
    window_->setPeriod(0);
    written_ = 0;
    if (leftOut_ == 0)
        return;
    // Cleared before the write, so lines coming in through it count afresh. With a limit of 5, 12
    // lines give 5 written and a count of 7.
    int count = leftOut_;
    leftOut_ = 0;
    write_(prefix_ + std::to_string(count) + " more like these in the last " +
           std::to_string(windowMs_ / 1000) + " s not logged");
}

} // namespace domira
