#include "core/engine/command_interface.h"
#include "engine_world.h"

#include "core/engine/command_processor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace domira::test {
namespace {

struct ServiceLoop : EngineWorld, ::testing::Test {
    void start() { app.serviceLoop.start(app.state.interval); }
};

TEST_F(ServiceLoop, PerformsQueuedLinesOnePerTickInOrder) {
    for (const char* line : {"~A~1~ON", "~A~2~ON", "~A~3~ON"})
        app.commandQueue.append(line);
    start();
    world.advance(1500);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"cp290 0 0 2 -1", "close"}));
    world.advance(3000);
    ASSERT_EQ(ops.calls.size(), 6u);
    EXPECT_EQ(ops.calls[2], "cp290 0 1 2 -1");
    EXPECT_EQ(ops.calls[4], "cp290 0 2 2 -1");
}

// A box that only informs, raised inside a command (a port that will not open), waits until the
// command has told its outcome, so its caller is not kept waiting for the click; the queue waits
// for the box, and says why, only where a user has to close it. A question is asked at once.
TEST_F(ServiceLoop, ABoxRaisedByACommandComesAfterItsOutcome) {
    for (bool desktop : {true, false}) {
        ui.desktop = desktop;
        ui.boxes.clear();
        app.status.setLabel("");
        app.status.setReason("");
        const std::string why = "CommPort could not be opened: Permission denied on /dev/ttyS0";
        ops.sendRc = PortProblem;
        ops.duringSend = [&] {
            app.link.portProblem = why;
            EXPECT_EQ(
                app.boxes.messageBox("Go on?", "Domira", MsgIcon::Question, MsgButtons::YesNo),
                MsgResult::No);
            app.boxes.messageBox(why, "Domira ~ ERROR", MsgIcon::Critical, MsgButtons::Ok);
        };
        std::vector<std::string> seen;
        ui.whileShown = [&](const fake::FakeUi::Box& box) {
            seen.push_back(box.title + " | " + app.status.label() + " | " + app.status.held() +
                           " | " + app.status.reason() + (app.serviceLoop.busy() ? " | busy" : ""));
        };
        app.commandQueue.append("~A~1~ON");
        app.commandQueue.append("~A~2~ON");
        ServiceTick(app);
        EXPECT_EQ(seen, (std::vector<std::string>{
                            "Domira |  |  |  | busy",
                            "Domira ~ ERROR | ~A~1~ON;aborted-CommPort Problem | " +
                                std::string(desktop ? BoxHoldText : "") + " | " + why + " | busy"}))
            << desktop;
        EXPECT_EQ(app.status.held(), "");
        EXPECT_EQ(queue(), std::vector<std::string>{"~A~2~ON"});
        app.commandQueue.clear();
        ui.whileShown = nullptr;
    }
}

TEST_F(ServiceLoop, NestedTicksOnlyCountAndNeverStartASecondLine) {
    app.state.clockRefreshRate = 5;
    app.commandQueue.append("~A~1~ON");
    app.commandQueue.append("~A~2~ON");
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
    EXPECT_TRUE(app.commandQueue.size() == 1);
    // 1 tick before the wait, 10 nested ticks inside it: each one counted.
    EXPECT_EQ(app.serviceLoop.refreshElapsedMs(), 11 * 1500);
    EXPECT_FALSE(app.serviceLoop.busy());
    world.advance(1500);
    EXPECT_TRUE(app.commandQueue.empty());
}

TEST_F(ServiceLoop, IncomingTrafficTakesPrecedenceOverTheQueue) {
    app.state.monopolizeCommPort = true;
    app.state.logIncomingTransmissions = true;
    ops.waiting = 2;
    app.commandQueue.append("~A~1~ON");
    start();
    world.advance(3000);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"open", "inbound", "open", "inbound"}));
    world.advance(1500);
    EXPECT_EQ(ops.calls.back(), "cp290 0 0 2 -1"); // the port stays open: no close
}

TEST_F(ServiceLoop, NestedTicksWhileIncomingTrafficIsServedNeverStartALine) {
    app.state.monopolizeCommPort = true;
    app.state.logIncomingTransmissions = true;
    ops.waiting = 1;
    app.commandQueue.append("~A~1~ON");
    ops.duringIncoming = [&] {
        ops.duringIncoming = nullptr;
        replyWait(6000); // four nested ticks while the rest of the upload is awaited
    };
    start();
    world.advance(1500);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"open", "inbound"}));
    EXPECT_EQ(app.commandQueue.size(), 1u);
    EXPECT_FALSE(app.serviceLoop.busy());
}

struct PromptStart : ServiceLoop {
    PromptStart() { app.state.promptStart = true; }
    int sends() const {
        return static_cast<int>(std::count_if(ops.calls.begin(), ops.calls.end(),
                                              [](auto& c) { return c.rfind("cp290 ", 0) == 0; }));
    }
};

TEST_F(PromptStart, ALineQueuedWhenIdleStartsWithoutWaitingForTheTick) {
    start();
    world.advance(700);
    app.commandQueue.append("~A~1~ON");
    world.processEvents();
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"cp290 0 0 2 -1", "close"}));
    EXPECT_EQ(world.nowMs(), 700);
}

TEST_F(PromptStart, LinesQueuedDuringAReplyWaitRunOneAfterAnotherInOrder) {
    app.commandQueue.append("~A~1~ON");
    ops.duringSend = [&] {
        ops.duringSend = nullptr;
        for (const char* line : {"~A~2~ON", "~A~3~ON", "~A~4~ON"})
            app.commandQueue.append(line);
        replyWait(1000); // shorter than a period: no periodic tick inside
    };
    start();
    world.advance(1500);
    world.processEvents();
    EXPECT_EQ(ops.calls,
              (std::vector<std::string>{"cp290 0 0 2 -1", "close", "cp290 0 1 2 -1", "close",
                                        "cp290 0 2 2 -1", "close", "cp290 0 3 2 -1", "close"}));
    EXPECT_EQ(world.nowMs(), 2500);
}

TEST_F(PromptStart, APausedOrSuspendedLoopLeavesTheLineForLater) {
    start();
    app.serviceLoop.pause(); // the Options page shows
    app.commandQueue.append("~A~1~ON");
    world.advance(6000);
    EXPECT_EQ(sends(), 0);
    app.serviceLoop.resume(app.state.interval);
    world.advance(1500);
    EXPECT_EQ(sends(), 1);

    app.serviceLoop.setTicking(false); // suspended
    app.commandQueue.append("~A~2~ON");
    world.advance(6000);
    EXPECT_EQ(sends(), 1);
    app.serviceLoop.setTicking(true);
    world.advance(1500);
    EXPECT_EQ(sends(), 2);
}

// The reopened port's settle is all a line queued while suspended waits for, not a period.
TEST_F(PromptStart, ResumingFromSuspendStartsWhatWasQueuedAtOnce) {
    start();
    SetSuspended(app, true);
    app.commandQueue.append("~A~1~ON");
    world.advance(700);
    EXPECT_EQ(sends(), 0);
    SetSuspended(app, false);
    world.processEvents();
    EXPECT_EQ(sends(), 1);
    EXPECT_EQ(world.nowMs(), 700);
}

TEST_F(PromptStart, SwitchedOffKeepsOneLinePerPeriod) {
    app.state.promptStart = false;
    start();
    for (const char* line : {"~A~1~ON", "~A~2~ON", "~A~3~ON"})
        app.commandQueue.append(line);
    world.processEvents();
    EXPECT_EQ(sends(), 0);
    for (int n = 1; n <= 3; ++n) {
        world.advance(1500);
        EXPECT_EQ(sends(), n);
    }
}

TEST_F(PromptStart, PromptTicksCountNoTimeTowardTheClockRefresh) {
    app.state.clockRefreshRate = 5;
    app.state.displayClock = false;
    start();
    for (int i = 0; i < 20; ++i) {
        app.commandQueue.append("~A~1~ON");
        world.advance(1500);
    }
    EXPECT_EQ(sends(), 20);
    EXPECT_EQ(app.serviceLoop.refreshElapsedMs(), 20 * 1500);
}

TEST_F(PromptStart, IncomingBytesOnAWatchedPortAreServedAtOnce) {
    app.state.monopolizeCommPort = true;
    app.state.logIncomingTransmissions = true;
    start();
    world.advance(500);
    ops.waiting = 1;
    IncomingArrived(app); // what the serial port reports when bytes arrive
    world.processEvents();
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"open", "inbound"}));
    app.state.logIncomingTransmissions = false;
    ops.waiting = 1;
    IncomingArrived(app);
    world.processEvents();
    EXPECT_EQ(ops.calls.size(), 2u);
}

TEST_F(PromptStart, IncomingTrafficThatCannotBeServedWaitsForThePeriod) {
    app.state.monopolizeCommPort = true;
    app.state.logIncomingTransmissions = true;
    app.commandQueue.append("~A~1~ON");
    start();
    ops.open = true;
    ops.waiting = 1;
    ops.incomingStuck = true;
    int served = 0;
    ops.duringIncoming = [&] {
        if (++served == 50) // what a spinning loop would reach; ends it so the test ends
            ops.incomingStuck = false;
    };
    IncomingArrived(app);
    world.processEvents();
    EXPECT_EQ(served, 1);
    world.advance(1500);
    EXPECT_EQ(served, 2); // the periodic tick tries again
}

// An idle loop is woken by what arrives, so it takes no periodic ticks meanwhile.
struct IdleSleep : PromptStart {
    int ticks = 0;
    IdleSleep() {
        app.state.monopolizeCommPort = true;
        app.state.logIncomingTransmissions = true;
        ops.open = true;
        app.serviceLoop.onTick = [this](TickKind kind) {
            ++ticks;
            ServiceTick(app, kind);
        };
    }
};

TEST_F(IdleSleep, NothingToDoTakesOneTickThenSleepsUntilWorkArrives) {
    start();
    world.advance(60000);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(app.serviceLoop.asleep());
    EXPECT_EQ(app.serviceLoop.period(), 1500); // what the Options page and the bus see

    app.commandQueue.append("~A~1~ON");
    world.processEvents();
    EXPECT_EQ(sends(), 1);
    ops.waiting = 1;
    IncomingArrived(app);
    world.processEvents();
    EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "inbound"), 1);
    world.advance(60000);
    EXPECT_EQ(ticks, 3);
}

TEST_F(IdleSleep, TheClockRefreshStillComesAtItsRate) {
    app.state.clockRefreshRate = 5;
    app.state.displayClock = true;
    start();
    world.advance(5 * 60000 + 1500);
    EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "refresh"), 1);
    world.advance(5 * 60000);
    EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "refresh"), 2);
    EXPECT_LT(ticks, 10); // 400 when every period ticked
}

TEST_F(IdleSleep, StrictPacingAndAPortToReopenKeepEveryTick) {
    for (bool prompt : {false, true}) {
        app.state.promptStart = prompt;
        ops.failOpen = true; // the device of the kept-open port is missing
        ticks = 0;
        start();
        world.advance(60000);
        EXPECT_EQ(ticks, 40) << "prompt starts " << prompt;
    }
    EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "open"), 80);
}

TEST_F(IdleSleep, ALineQueuedWhileSuspendedAndAsleepRunsAfterTheResume) {
    start();
    world.advance(3000);
    app.serviceLoop.setTicking(false);
    app.commandQueue.append("~A~1~ON");
    world.advance(3000);
    EXPECT_EQ(sends(), 0);
    app.serviceLoop.setTicking(true);
    world.advance(1500);
    EXPECT_EQ(sends(), 1);
}

// An unplugged device: every poll fails, and the queued lines must still get their outcomes.
TEST_F(ServiceLoop, APortThatCannotBePolledStillServesTheQueue) {
    app.state.monopolizeCommPort = true;
    app.state.logIncomingTransmissions = true;
    ops.throwOnWaiting = errnum::PortNotOpen;
    app.commandQueue.append("~A~1~ON");
    start();
    world.advance(1500);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"open", "cp290 0 0 2 -1"}));
    EXPECT_TRUE(app.commandQueue.empty());
    EXPECT_FALSE(app.serviceLoop.busy());
}

TEST_F(ServiceLoop, MonopolizeWithoutLoggingNeverPolls) {
    app.state.monopolizeCommPort = true;
    ops.waiting = 5;
    start();
    world.advance(15000);
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(ServiceLoop, SchedulesARefreshAfterTheRateAndRestartsAtOnePeriod) {
    app.state.clockRefreshRate = 5;
    app.state.displayClock = true;
    start();
    world.advance(199 * 1500);
    EXPECT_TRUE(app.commandQueue.empty());
    world.advance(1500); // tick 200: five minutes counted
    EXPECT_EQ(queue(), std::vector<std::string>{"REFRESHCLOCK"});
    EXPECT_EQ(app.serviceLoop.refreshElapsedMs(), 1500);
    world.advance(198 * 1500); // tick 201 performs the refresh; 199 more are needed
    EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "refresh"), 1);
    EXPECT_TRUE(app.commandQueue.empty());
    world.advance(1500);
    EXPECT_EQ(queue(), std::vector<std::string>{"REFRESHCLOCK"});
}

TEST_F(ServiceLoop, ClockDisplayOffSchedulesNothingButKeepsCounting) {
    app.state.clockRefreshRate = 5;
    app.state.displayClock = false;
    start();
    world.advance(400 * 1500);
    EXPECT_TRUE(app.commandQueue.empty());
    EXPECT_EQ(app.serviceLoop.refreshElapsedMs(), 400 * 1500);
}

TEST_F(ServiceLoop, RefreshCounterStopsAtItsLimit) {
    app.state.clockRefreshRate = 5;
    app.state.displayClock = false;
    app.serviceLoop.setRefreshElapsedMs(2147483647 - 100);
    start();
    world.advance(1500);
    EXPECT_EQ(app.serviceLoop.refreshElapsedMs(), 2147483647);
}

TEST_F(ServiceLoop, PurgeRestoresThePeriodItFound) {
    for (int period : {1500, 0}) {
        app.serviceLoop.start(period);
        app.commandQueue.append("~A~1~ON");
        DropQueuedCommands(app);
        EXPECT_TRUE(app.commandQueue.empty());
        EXPECT_EQ(app.serviceLoop.period(), period);
    }
}

TEST_F(ServiceLoop, AFullQueueRefusesTheLineAndSaysSo) {
    for (size_t i = 0; i < CommandQueue::Capacity; ++i)
        ASSERT_TRUE(app.commandQueue.append("~A~1~ON"));
    EXPECT_FALSE(app.commandQueue.append("SYNC"));
    EXPECT_EQ(app.commandQueue.size(), CommandQueue::Capacity);
    EXPECT_EQ(app.status.label(), QueueFullText);
    EXPECT_EQ(app.commandQueue.back().text, "~A~1~ON");
}

TEST_F(ServiceLoop, TrayClockEntriesQueueTheirDirectives) {
    QueueInterfaceClockSync(app);
    QueuePcClockSync(app);
    EXPECT_EQ(queue(), (std::vector<std::string>{"SYNC", "SYNCPC"}));
}

} // namespace
} // namespace domira::test
