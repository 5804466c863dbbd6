#pragma once

#include <functional>
#include <memory>

namespace domira {

// A window timer on the program's one thread. It ticks every period while it is enabled and its
// period is above 0; period 0 stops it and a new period starts the count afresh.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setPeriod(int ms) = 0;
    virtual int period() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;

    std::function<void()> onTick;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    // New timers start enabled with period 0, that is not running.
    virtual std::unique_ptr<Timer> createTimer() = 0;
};

} // namespace domira
