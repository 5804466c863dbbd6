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
    int64_t sum = int64_t{app.ClockRefreshElapsed} + app.Timer2->period();
    app.ClockRefreshElapsed = sum > std::numeric_limits<int32_t>::max()
                                  ? std::numeric_limits<int32_t>::max()
                                  : static_cast<int32_t>(sum);
}

// Returns true when the tick was spent on incoming traffic.
bool PollIncoming(Domira& app) {
    if (!(app.state.MonopolizeCommPort && app.state.LogIncomingTransmissions))
        return false;
    app.LoopBusy = true;
    app.ops->CommPort_OPEN();
    // A port that failed to open or whose device vanished holds nothing to poll; the queue
    // must still be served, so that its lines get their outcomes.
    int waiting = 0;
    try {
        waiting = app.ops->waitingCount();
    } catch (const RunError&) {
        return false;
    }
    if (waiting < 1)
        return false;
    app.ops->Process_INBOUND();
    return true;
}

void ScheduleRefresh(Domira& app) {
    const State& s = app.state;
    if (s.DisplayClock && s.ClockRefreshRate > 0 &&
        app.ClockRefreshElapsed / 60000 >= s.ClockRefreshRate) {
        app.ClockRefreshElapsed = app.Timer2->period();
        app.enqueue("REFRESHCLOCK");
    }
}

} // namespace

void Timer2_Tick(Domira& app) {
    CountRefreshTime(app);
    if (app.LoopBusy)
        return;
    try {
        if (!PollIncoming(app)) {
            if (!app.lstCommandStack.empty()) {
                app.LoopBusy = true;
                ProcessCommand(app, app.lstCommandStack.takeFirst());
            } else {
                ScheduleRefresh(app);
            }
        }
    } catch (const std::exception&) {
        // The work reports its own failures; this only keeps the loop alive.
    }
    app.LoopBusy = false;
}

void Purge_Stack(Domira& app) {
    int period = app.Timer2->period();
    app.Timer2->setPeriod(0);
    app.lstCommandStack.clear();
    app.Timer2->setPeriod(period);
}

void mnuSync_Click(Domira& app) {
    app.enqueue("SYNC");
}
void mnuSyncPC_Click(Domira& app) {
    app.enqueue("SYNCPC");
}

} // namespace domira
