#pragma once

#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace domira {

struct Domira;

// The periodic tick that does the program's work, one piece at a time. The Options page pauses
// it (the period reads 0), a suspend stops it from ticking while keeping its period, and the
// busy flag keeps a tick nested inside a reply wait from starting a second operation.
class ServiceLoop {
public:
    explicit ServiceLoop(TimerFactory& timers);

    // What each tick runs.
    std::function<void()> onTick;

    // Ticks every periodMs from now on; 0 stops the ticks.
    void start(int periodMs);
    int period() const { return timer_->period(); }
    // Stops the ticks until resume(); the period reads 0 meanwhile.
    void pause() { timer_->setPeriod(0); }
    // Ticks again every periodMs when paused; returns whether it was paused.
    bool resume(int periodMs);
    // Starts the count to the next tick afresh; a paused loop stays paused.
    void restartCount();

    void setTicking(bool on) { timer_->setEnabled(on); }
    bool ticking() const { return timer_->enabled(); }

    bool busy() const { return busy_; }
    void setBusy(bool on) { busy_ = on; }

    // Time counted toward the next automatic clock refresh.
    int32_t refreshElapsedMs = 0;

private:
    std::unique_ptr<Timer> timer_;
    bool busy_ = false;
};

// One tick of the service loop: at most one piece of work.
void ServiceTick(Domira& app);

// Empties the command queue and starts the count to the next tick afresh.
void DropQueuedCommands(Domira& app);

// Tray menu "Interface Clock (Use PC Time)" and "PC Clock (Use Interface Time)".
void QueueInterfaceClockSync(Domira& app);
void QueuePcClockSync(Domira& app);

} // namespace domira
