#pragma once

#include "platform/timer.h"

#include <QTimer>

namespace domira {

class QtTimer : public Timer {
public:
    QtTimer();
    void setPeriod(int ms) override;
    int period() const override { return period_; }
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }

private:
    void apply();
    QTimer timer_;
    int period_ = 0;
    bool enabled_ = true;
};

class QtTimerFactory : public TimerFactory {
public:
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<QtTimer>(); }
};

} // namespace domira
