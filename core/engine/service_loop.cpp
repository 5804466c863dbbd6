#include "core/engine/service_loop.h"

#include "core/engine/command_processor.h"
#include "core/engine/domira.h"
#include "core/engine/status_panels.h"
#include "platform/run_error.h"

#include <exception>

#include <limits>

namespace domira {

namespace {

// Counts towards the next automatic clock refresh; stops at the 32-bit limit instead of wrapping.
void CountRefreshTime(Domira& app) {
    if (app.state.ClockRefreshRate <= 0)
        return;
    int64_t sum = int64_t{app.serviceLoop.refreshElapsedMs} + app.serviceLoop.period();
    app.serviceLoop.refreshElapsedMs = sum > std::numeric_limits<int32_t>::max()
                                           ? std::numeric_limits<int32_t>::max()
                                           : static_cast<int32_t>(sum);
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

void ScheduleRefresh(Domira& app) {
    const State& s = app.state;
    if (ClockShown(app) && s.ClockRefreshRate > 0 &&
        app.serviceLoop.refreshElapsedMs / 60000 >= s.ClockRefreshRate) {
        app.serviceLoop.refreshElapsedMs = app.serviceLoop.period();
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

} // namespace

bool PortKeptOpen(const Domira& app) {
    return app.state.MonopolizeCommPort ||
           TraitsOf(app.state.InterfaceType).linkKind == LinkKind::Usb;
}

bool WatchingIncoming(const Domira& app) {
    const InterfaceTraits& traits = TraitsOf(app.state.InterfaceType);
    // A model that hears nothing has nothing to wait for.
    if (!HearsAnything(traits))
        return false;
    if (traits.linkKind == LinkKind::Usb)
        return true;
    return app.state.MonopolizeCommPort && app.state.LogIncomingTransmissions;
}

void RequestPromptTick(Domira& app) {
    ServiceLoop& loop = app.serviceLoop;
    if (!app.state.PromptStart || loop.busy() || !loop.running() || loop.promptPending())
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
    TickWork work = TickWork::Nothing;
    try {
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
    app.serviceLoop.setBusy(false);
    // More work behind work that got somewhere starts at once; stuck traffic waits a period.
    bool progressed = work == TickWork::Line || work == TickWork::IncomingServed;
    if (progressed && (!app.commandQueue.empty() || IncomingWaits(app)))
        RequestPromptTick(app);
}

void IncomingArrived(Domira& app) {
    if (WatchingIncoming(app))
        RequestPromptTick(app);
}

ServiceLoop::ServiceLoop(TimerFactory& timers) : timer_(timers.createTimer()) {
    timer_->onTick = [this] {
        if (onTick)
            onTick(TickKind::Periodic);
    };
}

void ServiceLoop::start(int periodMs) {
    timer_->setPeriod(periodMs);
}

bool ServiceLoop::resume(int periodMs) {
    if (timer_->period() != 0)
        return false;
    start(periodMs);
    return true;
}

void ServiceLoop::restartCount() {
    int period = timer_->period();
    timer_->setPeriod(0);
    timer_->setPeriod(period);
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
