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
enum class TickKind {
    Periodic, // every period: counts time toward the automatic clock refresh
    Prompt,   // for work that arrived while the loop was idle: counts no time
};

class ServiceLoop {
public:
    explicit ServiceLoop(TimerFactory& timers);

    // What each tick runs.
    std::function<void(TickKind)> onTick;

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
    // Running, not suspended and not paused: periodic ticks come.
    bool running() const { return timer_->enabled() && timer_->period() > 0; }

    // Whether a prompt tick has been asked for and has not run yet.
    bool promptPending() const { return promptPending_; }
    void setPromptPending(bool on) { promptPending_ = on; }

    bool busy() const { return busy_; }
    void setBusy(bool on) { busy_ = on; }

    // Time counted toward the next automatic clock refresh.
    int32_t refreshElapsedMs = 0;

private:
    std::unique_ptr<Timer> timer_;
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
