#include "core/engine/service_loop.h"

#include "core/engine/command_processor.h"
#include "core/engine/domira.h"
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

// Returns true when the tick was spent on incoming traffic.
bool PollIncoming(Domira& app) {
    if (!(app.state.MonopolizeCommPort && app.state.LogIncomingTransmissions))
        return false;
    app.serviceLoop.setBusy(true);
    app.ops->OpenPort();
    if (app.ops->waitingCount() < 1)
        return false;
    app.ops->ServeIncoming();
    return true;
}

void ScheduleRefresh(Domira& app) {
    const State& s = app.state;
    if (s.DisplayClock && s.ClockRefreshRate > 0 &&
        app.serviceLoop.refreshElapsedMs / 60000 >= s.ClockRefreshRate) {
        app.serviceLoop.refreshElapsedMs = app.serviceLoop.period();
        app.commandQueue.append("REFRESHCLOCK");
    }
}

} // namespace

void ServiceTick(Domira& app) {
    CountRefreshTime(app);
    if (app.serviceLoop.busy())
        return;
    try {
        if (!PollIncoming(app)) {
            if (!app.commandQueue.empty()) {
                app.serviceLoop.setBusy(true);
                ProcessCommand(app, app.commandQueue.takeFirst());
            } else {
                ScheduleRefresh(app);
            }
        }
    } catch (const std::exception&) {
        // The work reports its own failures; this only keeps the loop alive.
    }
    app.serviceLoop.setBusy(false);
}

ServiceLoop::ServiceLoop(TimerFactory& timers) : timer_(timers.createTimer()) {
    timer_->onTick = [this] {
        if (onTick)
            onTick();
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
