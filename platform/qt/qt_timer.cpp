#include "platform/qt/qt_timer.h"

namespace domira {

QtTimer::QtTimer() {
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTick)
            onTick();
    });
}

void QtTimer::setPeriod(int ms) {
    period_ = ms < 0 ? 0 : ms;
    apply();
}

void QtTimer::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    apply();
}

void QtTimer::apply() {
    if (enabled_ && period_ > 0)
        timer_.start(period_); // start() restarts the count
    else
        timer_.stop();
}

} // namespace domira
