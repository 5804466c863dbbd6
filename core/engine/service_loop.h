#pragma once

#include "platform/clock.h"
#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace domira {

struct Domira;

// The periodic tick that does the program's work, one piece at a time. The Options page pauses
// it (the period reads 0), a suspend stops it from ticking while keeping its period, and the
// busy flag keeps a tick nested inside a reply wait from starting a second operation.
//
// With prompt starts, work that arrives wakes the loop by itself, so an idle loop sleeps: its
// timer is armed only for the next thing due (the clock refresh) or not at all, and the time it
// slept is counted toward the refresh when it wakes. The period still reads the Interval.
enum class TickKind {
    Periodic, // every period: counts time toward the automatic clock refresh
    Prompt,   // for work that arrived while the loop was idle, or its wake-up: counts no time
};

class ServiceLoop {
public:
    ServiceLoop(TimerFactory& timers, Clock& clock);

    // What each tick runs.
    std::function<void(TickKind)> onTick;

    // Ticks every periodMs from now on; 0 stops the ticks.
    void start(int periodMs);
    int period() const { return period_; }
    // Stops the ticks until resume(); the period reads 0 meanwhile.
    void pause() { start(0); }
    // Ticks again every periodMs when paused; returns whether it was paused.
    bool resume(int periodMs);
    // Starts the count to the next tick afresh; a paused loop stays paused.
    void restartCount();

    // A loop asleep when it was suspended wakes with it, for what was queued meanwhile.
    void setTicking(bool on);
    bool ticking() const { return timer_->enabled(); }
    // Running, not suspended and not paused: ticks come, periodic or when work arrives.
    bool running() const { return timer_->enabled() && period_ > 0; }

    // Stops the periodic ticks until wake(); a single tick comes after dueInMs (none when 0).
    void sleep(int dueInMs);
    // Periodic ticks again; the time asleep is counted toward the clock refresh.
    void wake();
    bool asleep() const { return asleep_; }

    // Whether a prompt tick has been asked for and has not run yet.
    bool promptPending() const { return promptPending_; }
    void setPromptPending(bool on) { promptPending_ = on; }

    bool busy() const { return busy_; }
    void setBusy(bool on) { busy_ = on; }

    // Time counted toward the next automatic clock refresh, the sleep so far included.
    int32_t refreshElapsedMs() const;
    void setRefreshElapsedMs(int32_t ms) { refreshElapsedMs_ = ms; }
    // Adds to it, stopping at its limit instead of wrapping.
    void countRefreshTime(int64_t ms);

private:
    std::unique_ptr<Timer> timer_;
    Clock& clock_;
    int period_ = 0;
    bool asleep_ = false;
    int64_t asleepSinceMs_ = 0;
    int32_t refreshElapsedMs_ = 0;
    bool busy_ = false;
    bool promptPending_ = false;
};

// One tick of the service loop: at most one piece of work.
void ServiceTick(Domira& app, TickKind kind = TickKind::Periodic);

// Work has arrived (a queued line, incoming bytes): unless the loop is busy, paused, suspended
// or told to keep strict pacing (PromptStart), a tick of its own runs from the event loop soon.
void RequestPromptTick(Domira& app);

// Whether the interface's port stays open between commands: a monopolised serial port, and a
// USB interface always (it reports what it hears in transfers of its own and holds nothing
// another program could want).
bool PortKeptOpen(const Domira& app);
// Whether what the interface sends of its own accord is read as it comes: on a kept-open serial
// port when incoming transmissions are logged, always on a USB interface.
bool WatchingIncoming(const Domira& app);

// The serial port has bytes: with the port watched, they are served without waiting a period.
void IncomingArrived(Domira& app);

// Empties the command queue and starts the count to the next tick afresh.
void DropQueuedCommands(Domira& app);

// Tray menu "Interface Clock (Use PC Time)" and "PC Clock (Use Interface Time)".
void QueueInterfaceClockSync(Domira& app);
void QueuePcClockSync(Domira& app);

} // namespace domira
