#include "core/engine/service_loop.h"

#include "core/engine/command_processor.h"
#include "core/engine/domira.h"
#include "core/engine/status_panels.h"
#include "platform/run_error.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace domira {

namespace {

// Counts towards the next automatic clock refresh.
void CountRefreshTime(Domira& app) {
    if (app.state.clockRefreshRate > 0)
        app.serviceLoop.countRefreshTime(app.serviceLoop.period());
}

// What a tick did. A tick that served incoming traffic without taking a byte (a port problem
// keeps the monitor from reading) must not be followed by another at once: that would spin.
enum class TickWork { Nothing, Line, IncomingServed, IncomingStuck };

// Whether the tick was spent on incoming traffic.
TickWork PollIncoming(Domira& app) {
    if (!WatchingIncoming(app))
        return TickWork::Nothing;
    app.serviceLoop.setBusy(true);
    app.x10().open();
    // A port that failed to open or whose device vanished holds nothing to poll; the queue
    // must still be served, so that its lines get their outcomes.
    int waiting = 0;
    try {
        waiting = app.x10().waitingCount();
    } catch (const RunError&) {
        return TickWork::Nothing;
    }
    if (waiting < 1)
        return TickWork::Nothing;
    ServeIncoming(app);
    int left = waiting;
    try {
        left = app.x10().isOpen() ? app.x10().waitingCount() : 0;
    } catch (const RunError&) {
        left = 0; // the port went bad while serving: nothing is stuck on it
    }
    return left < waiting ? TickWork::IncomingServed : TickWork::IncomingStuck;
}

bool RefreshesClock(const Domira& app) {
    return ClockShown(app) && app.state.clockRefreshRate > 0;
}

void ScheduleRefresh(Domira& app) {
    const State& s = app.state;
    if (RefreshesClock(app) && app.serviceLoop.refreshElapsedMs() / 60000 >= s.clockRefreshRate) {
        app.serviceLoop.setRefreshElapsedMs(app.serviceLoop.period());
        app.commandQueue.append("REFRESHCLOCK");
    }
}

// Whether bytes the interface sent of its own accord wait on the kept-open port.
bool IncomingWaits(Domira& app) {
    try {
        return WatchingIncoming(app) && app.x10().isOpen() && app.x10().waitingCount() > 0;
    } catch (const std::exception&) {
        return false; // a port gone bad is the next tick's to report
    }
}

// A port to be kept open that is not: each tick tries it again, so that traffic is heard as
// soon as its device is back.
bool PortToReopen(Domira& app) {
    try {
        return WatchingIncoming(app) && !app.x10().isOpen();
    } catch (const std::exception&) {
        return true;
    }
}

// Nothing to do and nothing that needs a periodic look: the loop sleeps until the clock refresh
// is due, or until work wakes it. Strict pacing (no prompt starts) keeps its ticks.
void SleepIfIdle(Domira& app) {
    ServiceLoop& loop = app.serviceLoop;
    if (!app.state.promptStart || !loop.running() || loop.busy() || loop.promptPending() ||
        !app.commandQueue.empty() || IncomingWaits(app) || PortToReopen(app))
        return;
    int dueInMs = 0;
    if (RefreshesClock(app)) {
        int64_t left = int64_t{app.state.clockRefreshRate} * 60000 - loop.refreshElapsedMs();
        // Whole periods, as the ticks it stands for would have counted.
        int64_t periods = left <= 0 ? 1 : (left + loop.period() - 1) / loop.period();
        dueInMs = static_cast<int>(
            std::min<int64_t>(periods * loop.period(), std::numeric_limits<int>::max()));
    }
    loop.sleep(dueInMs);
}

} // namespace

bool PortKeptOpen(const Domira& app) {
    return app.state.monopolizeCommPort ||
           TraitsOf(app.state.interfaceType).linkKind == LinkKind::Usb;
}

bool WatchingIncoming(const Domira& app) {
    const InterfaceTraits& traits = TraitsOf(app.state.interfaceType);
    // A model that hears nothing has nothing to wait for.
    if (!HearsAnything(traits))
        return false;
    if (traits.linkKind == LinkKind::Usb)
        return true;
    return app.state.monopolizeCommPort && app.state.logIncomingTransmissions;
}

void RequestPromptTick(Domira& app) {
    ServiceLoop& loop = app.serviceLoop;
    if (!app.state.promptStart || loop.busy() || !loop.running() || loop.promptPending())
        return;
    loop.setPromptPending(true);
    app.platform.pump.post([&app] {
        ServiceLoop& loop = app.serviceLoop;
        loop.setPromptPending(false);
        // Paused or suspended meanwhile: the work waits for the periodic ticks.
        if (loop.running() && loop.onTick)
            loop.onTick(TickKind::Prompt);
    });
}

void ServiceTick(Domira& app, TickKind kind) {
    if (kind == TickKind::Periodic)
        CountRefreshTime(app);
    if (app.serviceLoop.busy())
        return;
    // Awake while working, so that the ticks nested in a reply wait count as before.
    app.serviceLoop.wake();
    TickWork work = TickWork::Nothing;
    try {
        app.boxes.hold();
        work = PollIncoming(app);
        if (work == TickWork::Nothing && !app.commandQueue.empty()) {
            app.serviceLoop.setBusy(true);
            work = TickWork::Line;
            ProcessCommand(app, app.commandQueue.takeFirst());
        } else if (work == TickWork::Nothing) {
            ScheduleRefresh(app);
        }
    } catch (const std::exception&) {
        // The work reports its own failures; this only keeps the loop alive.
    }
    // The outcome is told; the queue waits (still busy) while a box raised by the work is up.
    app.boxes.showHeld(app.status);
    app.serviceLoop.setBusy(false);
    // More work behind work that got somewhere starts at once; stuck traffic waits a period.
    bool progressed = work == TickWork::Line || work == TickWork::IncomingServed;
    if (progressed && (!app.commandQueue.empty() || IncomingWaits(app)))
        RequestPromptTick(app);
    if (work != TickWork::IncomingStuck)
        SleepIfIdle(app);
}

void IncomingArrived(Domira& app) {
    if (WatchingIncoming(app))
        RequestPromptTick(app);
}

ServiceLoop::ServiceLoop(TimerFactory& timers, Clock& clock)
    : timer_(timers.createTimer()), clock_(clock) {
    timer_->onTick = [this] {
        if (!onTick)
            return;
        if (!asleep_) {
            onTick(TickKind::Periodic);
            return;
        }
        wake(); // the sleep is counted in place of the periods it stood for
        onTick(TickKind::Prompt);
    };
}

void ServiceLoop::start(int periodMs) {
    if (asleep_)
        countRefreshTime(clock_.monotonicMs() - asleepSinceMs_);
    asleep_ = false;
    period_ = periodMs;
    timer_->setPeriod(0); // a new period starts the count afresh, even the same one
    timer_->setPeriod(periodMs);
}

bool ServiceLoop::resume(int periodMs) {
    if (period_ != 0)
        return false;
    start(periodMs);
    return true;
}

void ServiceLoop::restartCount() {
    start(period_);
}

void ServiceLoop::sleep(int dueInMs) {
    if (asleep_ || period_ <= 0)
        return;
    asleep_ = true;
    asleepSinceMs_ = clock_.monotonicMs();
    timer_->setPeriod(dueInMs > 0 ? dueInMs : 0);
}

void ServiceLoop::wake() {
    if (!asleep_)
        return;
    countRefreshTime(clock_.monotonicMs() - asleepSinceMs_);
    asleep_ = false;
    timer_->setPeriod(period_);
}

void ServiceLoop::setTicking(bool on) {
    timer_->setEnabled(on);
    if (on)
        wake();
}

int32_t ServiceLoop::refreshElapsedMs() const {
    if (!asleep_)
        return refreshElapsedMs_;
    int64_t sum = int64_t{refreshElapsedMs_} + (clock_.monotonicMs() - asleepSinceMs_);
    return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

void ServiceLoop::countRefreshTime(int64_t ms) {
    int64_t sum = int64_t{refreshElapsedMs_} + ms;
    refreshElapsedMs_ =
        static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

void DropQueuedCommands(Domira& app) {
    app.commandQueue.clear();
    app.serviceLoop.restartCount();
}

void QueueInterfaceClockSync(Domira& app) {
    app.commandQueue.append("SYNC");
}
void QueuePcClockSync(Domira& app) {
    app.commandQueue.append("SYNCPC");
}

} // namespace domira
