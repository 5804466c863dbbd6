#include "engine_world.h"

#include "core/engine/command_processor.h"

#include <gtest/gtest.h>

namespace domira::test {
namespace {

struct ServiceLoop : EngineWorld, ::testing::Test {
    void start() { app.Timer2->setPeriod(app.state.Interval); }
};

TEST_F(ServiceLoop, PerformsQueuedLinesOnePerTickInOrder) {
    for (const char* line : {"~A~1~ON", "~A~2~ON", "~A~3~ON"})
        app.enqueue(line);
    start();
    world.advance(1500);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"cp290 0 0 2 -1", "close"}));
    world.advance(3000);
    ASSERT_EQ(ops.calls.size(), 6u);
    EXPECT_EQ(ops.calls[2], "cp290 0 1 2 -1");
    EXPECT_EQ(ops.calls[4], "cp290 0 2 2 -1");
}

TEST_F(ServiceLoop, NestedTicksOnlyCountAndNeverStartASecondLine) {
    app.state.ClockRefreshRate = 5;
    app.enqueue("~A~1~ON");
    app.enqueue("~A~2~ON");
    int sendsWhileWaiting = 0;
    ops.duringSend = [&] {
        ops.duringSend = nullptr;
        size_t before = ops.calls.size();
        replyWait(15000); // ten nested ticks happen in here
        sendsWhileWaiting = static_cast<int>(ops.calls.size() - before);
    };
    start();
    world.advance(1500);
    EXPECT_EQ(sendsWhileWaiting, 0);
    EXPECT_TRUE(app.lstCommandStack.size() == 1);
    // 1 tick before the wait, 10 nested ticks inside it: each one counted.
    EXPECT_EQ(app.ClockRefreshElapsed, 11 * 1500);
    EXPECT_FALSE(app.LoopBusy);
    world.advance(1500);
    EXPECT_TRUE(app.lstCommandStack.empty());
}

TEST_F(ServiceLoop, IncomingTrafficTakesPrecedenceOverTheQueue) {
    app.state.MonopolizeCommPort = true;
    app.state.LogIncomingTransmissions = true;
    ops.waiting = 2;
    app.enqueue("~A~1~ON");
    start();
    world.advance(3000);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"open", "inbound", "open", "inbound"}));
    world.advance(1500);
    EXPECT_EQ(ops.calls.back(), "cp290 0 0 2 -1"); // the port stays open: no close
}

// An unplugged device: every poll fails, and the queued lines must still get their outcomes.
TEST_F(ServiceLoop, APortThatCannotBePolledStillServesTheQueue) {
    app.state.MonopolizeCommPort = true;
    app.state.LogIncomingTransmissions = true;
    ops.throwOnWaiting = errnum::PortNotOpen;
    app.enqueue("~A~1~ON");
    start();
    world.advance(1500);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"open", "cp290 0 0 2 -1"}));
    EXPECT_TRUE(app.lstCommandStack.empty());
    EXPECT_FALSE(app.LoopBusy);
}

TEST_F(ServiceLoop, MonopolizeWithoutLoggingNeverPolls) {
    app.state.MonopolizeCommPort = true;
    ops.waiting = 5;
    start();
    world.advance(15000);
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(ServiceLoop, SchedulesARefreshAfterTheRateAndRestartsAtOnePeriod) {
    app.state.ClockRefreshRate = 5;
    app.state.DisplayClock = true;
    start();
    world.advance(199 * 1500);
    EXPECT_TRUE(app.lstCommandStack.empty());
    world.advance(1500); // tick 200: five minutes counted
    EXPECT_EQ(queue(), std::vector<std::string>{"REFRESHCLOCK"});
    EXPECT_EQ(app.ClockRefreshElapsed, 1500);
    world.advance(198 * 1500); // tick 201 performs the refresh; 199 more are needed
    EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "refresh"), 1);
    EXPECT_TRUE(app.lstCommandStack.empty());
    world.advance(1500);
    EXPECT_EQ(queue(), std::vector<std::string>{"REFRESHCLOCK"});
}

TEST_F(ServiceLoop, ClockDisplayOffSchedulesNothingButKeepsCounting) {
    app.state.ClockRefreshRate = 5;
    app.state.DisplayClock = false;
    start();
    world.advance(400 * 1500);
    EXPECT_TRUE(app.lstCommandStack.empty());
    EXPECT_EQ(app.ClockRefreshElapsed, 400 * 1500);
}

TEST_F(ServiceLoop, RefreshCounterStopsAtItsLimit) {
    app.state.ClockRefreshRate = 5;
    app.state.DisplayClock = false;
    app.ClockRefreshElapsed = 2147483647 - 100;
    start();
    world.advance(1500);
    EXPECT_EQ(app.ClockRefreshElapsed, 2147483647);
}

TEST_F(ServiceLoop, PurgeRestoresThePeriodItFound) {
    for (int period : {1500, 0}) {
        app.Timer2->setPeriod(period);
        app.enqueue("~A~1~ON");
        Purge_Stack(app);
        EXPECT_TRUE(app.lstCommandStack.empty());
        EXPECT_EQ(app.Timer2->period(), period);
    }
}

TEST_F(ServiceLoop, AFullQueueRefusesTheLineAndSaysSo) {
    for (size_t i = 0; i < CommandQueue::Capacity; ++i)
        ASSERT_TRUE(app.enqueue("~A~1~ON"));
    EXPECT_FALSE(app.enqueue("SYNC"));
    EXPECT_EQ(app.lstCommandStack.size(), CommandQueue::Capacity);
    EXPECT_EQ(app.statusLabel(), QueueFullText);
    EXPECT_EQ(app.lstCommandStack.back(), "~A~1~ON");
}

TEST_F(ServiceLoop, TrayClockEntriesQueueTheirDirectives) {
    mnuSync_Click(app);
    mnuSyncPC_Click(app);
    EXPECT_EQ(queue(), (std::vector<std::string>{"SYNC", "SYNCPC"}));
}

} // namespace
} // namespace domira::test
