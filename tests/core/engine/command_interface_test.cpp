#include "engine_world.h"

#include "core/engine/command_interface.h"
#include "platform/fake/fake_serial.h"

#include <gtest/gtest.h>

namespace domira::test {
namespace {

using Lines = std::vector<std::string>;

struct CommandInterface : EngineWorld, ::testing::Test {
    void startLoop() { app.serviceLoop.start(app.state.interval); }
    // The labels set since the last call.
    Lines newLabels() {
        Lines fresh(ui.labels.begin() + static_cast<long>(seen_), ui.labels.end());
        seen_ = ui.labels.size();
        return fresh;
    }

private:
    size_t seen_ = 0;
};

TEST_F(CommandInterface, ScreensEachStringInOrder) {
    const std::string longest(MaxCommandLength, 'x');
    const std::string nul("A\0,1", 4);
    struct Row {
        std::string command;
        Lines labels;
        Lines queued;
        bool refused;
    };
    const std::vector<Row> rows = {
        {"a,1,on", {AcceptedText("A,1,ON")}, {"DDE=~A~1~ON"}, false},
        {"b,,all lights off",
         {AcceptedText("B,,ALL LIGHTS OFF")},
         {"DDE=~B~~ALL LIGHTS OFF"},
         false},
        {"A1 ON", {AcceptedText("A1 ON")}, {"DDE=A1 ON"}, false},
        {"commport=2", {AcceptedText("COMMPORT=2")}, {"DDE=COMMPORT=2"}, false},
        {"COMMPORT=2,3", {AcceptedText("COMMPORT=2,3")}, {"DDE=~COMMPORT=2~3"}, false},
        {"SUSPEND,A,1,ON", {AcceptedText("SUSPEND,A,1,ON")}, {"DDE=~SUSPEND~A~1~ON"}, false},
        {" suspend", {AcceptedText(" SUSPEND")}, {"DDE= SUSPEND"}, false},
        {"refreshclock", {AcceptedText("REFRESHCLOCK")}, {"DDE=REFRESHCLOCK"}, false},
        {"", {NoCommandText}, {}, false},
        // Bytes other than a to z pass unchanged: UTF-8, invalid UTF-8, NUL.
        {"\xc3\xa7,1,on", {AcceptedText("\xc3\xa7,1,ON")}, {"DDE=~\xc3\xa7~1~ON"}, false},
        {"\xff\xfe,1", {AcceptedText("\xff\xfe,1")}, {"DDE=~\xff\xfe~1"}, false},
        {nul, {AcceptedText(nul)}, {"DDE=~" + std::string("A\0~1", 4)}, false},
        {longest, {AcceptedText(UpperCommand(longest))}, {"DDE=" + UpperCommand(longest)}, false},
        {longest + "x", {CommandTooLongText}, {}, true},
        {std::string(1 << 20, ','), {CommandTooLongText}, {}, true},
    };
    for (const Row& r : rows) {
        app.commandQueue.clear();
        EXPECT_EQ(ExecuteFromBus(app, r.command, CommandSource::Mqtt), r.refused);
        Lines fromMqtt = queue();
        for (std::string& line : fromMqtt)
            line.replace(0, 5, "DDE=");
        EXPECT_EQ(fromMqtt, r.queued) << "from MQTT: " << r.command.substr(0, 40);
        newLabels();
        app.commandQueue.clear();
        EXPECT_EQ(ExecuteFromBus(app, r.command), r.refused) << r.command.substr(0, 40);
        EXPECT_EQ(newLabels(), r.labels) << r.command.substr(0, 40);
        EXPECT_EQ(queue(), r.queued) << r.command.substr(0, 40);
        EXPECT_FALSE(app.state.suspended);
    }
}

TEST_F(CommandInterface, TheLinkHearsEveryTextAlsoTheSameAgain) {
    Lines heard;
    app.status.observeLabel([&](const std::string& text) { heard.push_back(text); });
    ExecuteFromBus(app, "");
    ExecuteFromBus(app, "");
    ExecuteFromBus(app, "x,1");
    EXPECT_EQ(heard, (Lines{NoCommandText, NoCommandText, AcceptedText("X,1")}));
}

TEST_F(CommandInterface, SuspendTwiceChangesTheStateOnce) {
    app.state.logOutgoingTransmissions = true;
    startLoop();
    EXPECT_FALSE(ExecuteFromBus(app, "suspend"));
    EXPECT_EQ(newLabels(), (Lines{AcceptedText("SUSPEND"), "SUSPEND;OK"}));
    EXPECT_TRUE(app.state.suspended);
    EXPECT_TRUE(app.suspendChecked);
    EXPECT_FALSE(app.serviceLoop.ticking());
    EXPECT_EQ(app.serviceLoop.period(), 1500);
    EXPECT_EQ(ops.calls, Lines{"close"});
    ASSERT_EQ(app.transmissionLog.size(), 1u);
    EXPECT_TRUE(app.transmissionLog.lines()[0].ends_with(" [DDE] SUSPEND;OK"))
        << app.transmissionLog.lines()[0];

    EXPECT_FALSE(ExecuteFromBus(app, "SUSPEND"));
    EXPECT_EQ(newLabels(), Lines{AcceptedText("SUSPEND")});
    EXPECT_TRUE(app.state.suspended);
    EXPECT_TRUE(app.suspendChecked);
    EXPECT_EQ(ops.calls, Lines{"close"});
    EXPECT_EQ(app.transmissionLog.size(), 1u);
    EXPECT_TRUE(app.commandQueue.empty());
}

TEST_F(CommandInterface, UnsuspendWhenActiveOnlyEchoes) {
    startLoop();
    EXPECT_FALSE(ExecuteFromBus(app, "unsuspend"));
    EXPECT_EQ(newLabels(), Lines{AcceptedText("UNSUSPEND")});
    EXPECT_FALSE(app.state.suspended);
    EXPECT_TRUE(app.serviceLoop.ticking());
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(CommandInterface, TrayEntryAndWordsShareOneState) {
    app.state.logOutgoingTransmissions = true;
    ToggleSuspend(app);
    EXPECT_TRUE(app.state.suspended);
    EXPECT_EQ(newLabels(), Lines{"SUSPEND;OK"});
    // The tray's suspend is logged as a DDE line too.
    ASSERT_EQ(app.transmissionLog.size(), 1u);
    EXPECT_TRUE(app.transmissionLog.lines()[0].ends_with(" [DDE] SUSPEND;OK"));
    ExecuteFromBus(app, "UNSUSPEND");
    EXPECT_FALSE(app.state.suspended);
    EXPECT_FALSE(app.suspendChecked);
    EXPECT_EQ(newLabels(), (Lines{AcceptedText("UNSUSPEND"), "UNSUSPEND;OK"}));
    ASSERT_EQ(app.transmissionLog.size(), 2u);
    EXPECT_TRUE(app.transmissionLog.lines()[1].ends_with(" [DDE] UNSUSPEND;OK"));
}

TEST_F(CommandInterface, SuspendHidesTheConfigurationWindowAndResumeLeavesItHidden) {
    for (bool shown : {true, false}) {
        ui.visible = shown;
        ui.hides = 0;
        ExecuteFromBus(app, "SUSPEND");
        EXPECT_EQ(ui.hides, shown ? 1 : 0);
        EXPECT_FALSE(ui.visible);
        ExecuteFromBus(app, "UNSUSPEND");
        EXPECT_FALSE(ui.visible);
    }
}

TEST_F(CommandInterface, NothingIsLoggedWhenOutgoingLoggingIsOff) {
    app.state.logOutgoingTransmissions = false;
    ExecuteFromBus(app, "SUSPEND");
    ExecuteFromBus(app, "UNSUSPEND");
    EXPECT_EQ(app.transmissionLog.size(), 0u);
}

TEST_F(CommandInterface, ExecutesQueuedWhileSuspendedRunInOrderAfterResume) {
    startLoop();
    ExecuteFromBus(app, "SUSPEND");
    for (const char* command : {"a,1,on", "a,2,on", "A,3,OFF"})
        EXPECT_FALSE(ExecuteFromBus(app, command));
    world.advance(30000);
    EXPECT_EQ(ops.calls, Lines{"close"});
    EXPECT_EQ(queue(), (Lines{"DDE=~A~1~ON", "DDE=~A~2~ON", "DDE=~A~3~OFF"}));

    ExecuteFromBus(app, "UNSUSPEND");
    EXPECT_EQ(ui.labels.back(), "UNSUSPEND;OK");
    EXPECT_TRUE(app.serviceLoop.ticking());
    world.advance(3 * 1500);
    EXPECT_EQ(ops.calls, (Lines{"close", "cp290 0 0 2 -1", "close", "cp290 0 1 2 -1", "close",
                                "cp290 0 2 3 -1", "close"}));
    EXPECT_EQ(app.status.label(), "~A~3~OFF;OK");
}

TEST_F(CommandInterface, SuspendWithTheOptionsTabShowingLeavesTheLoopPausedAfterResume) {
    startLoop();
    app.serviceLoop.pause(); // the Options tab is showing
    ExecuteFromBus(app, "SUSPEND");
    ExecuteFromBus(app, "UNSUSPEND");
    EXPECT_TRUE(app.serviceLoop.ticking());
    EXPECT_EQ(app.serviceLoop.period(), 0);
}

TEST_F(CommandInterface, AfterExitEveryExecuteGetsTheShutdownTextAndIsAcknowledged) {
    startLoop();
    ExecuteFromBus(app, "EXIT");
    ExecuteFromBus(app, "A,1,ON");
    world.advance(1500); // EXIT performed; A,1,ON still queued
    ASSERT_GT(app.exitTimer->period(), 0);
    ToggleSuspend(app); // from the tray: the queue cannot drain now
    newLabels();
    for (const std::string& command :
         Lines{"UNSUSPEND", "SUSPEND", "A,2,ON", "", "EXIT", std::string(1 << 20, 'x')}) {
        EXPECT_FALSE(ExecuteFromBus(app, command)) << command.substr(0, 20);
        EXPECT_EQ(newLabels(), Lines{ShutdownIgnoredText}) << command.substr(0, 20);
    }
    EXPECT_TRUE(app.state.suspended);
    EXPECT_EQ(queue(), Lines{"DDE=~A~1~ON"});
}

TEST_F(CommandInterface, AFloodIsQueuedUntilFullThenRefusedWithAText) {
    const int flood = 100000;
    int queued = 0, refused = 0;
    for (int i = 0; i < flood; ++i) {
        bool refuse = ExecuteFromBus(app, "A," + std::to_string(i % 16 + 1) + ",ON");
        Lines labels = newLabels();
        ASSERT_FALSE(labels.empty()) << i;
        if (refuse) {
            ++refused;
            EXPECT_EQ(labels.back(), QueueFullText) << i;
        } else {
            ++queued;
            EXPECT_TRUE(labels.back().starts_with("Domira ~ Command: A,")) << i;
        }
    }
    EXPECT_EQ(queued, static_cast<int>(CommandQueue::Capacity));
    EXPECT_EQ(refused, flood - queued);
    EXPECT_EQ(app.commandQueue.size(), CommandQueue::Capacity);
    EXPECT_EQ(QueueText(app.commandQueue.back()),
              "DDE=~A~" + std::to_string((queued - 1) % 16 + 1) + "~ON");
    // The words that act at once still work on a full queue.
    EXPECT_FALSE(ExecuteFromBus(app, "SUSPEND"));
    EXPECT_TRUE(app.state.suspended);
}

// Closing the port fails: the one unexpected failure an execute can meet, which refuses it.
TEST_F(CommandInterface, AnUnexpectedFailureRefusesTheExecute) {
    ops.failClose = true;
    EXPECT_TRUE(ExecuteFromBus(app, "SUSPEND"));
    EXPECT_TRUE(app.state.suspended);
    EXPECT_TRUE(app.suspendChecked);
}

// The real drivers on a scripted CM11A that never answers: a SUSPEND arrives while the first
// command waits for its checksum.
class NestedSuspend : public ::testing::Test {
protected:
    fake::FakeWorld world;
    fake::FakeSerial serial{world};
    fake::FakeUi ui;
    LinkTable links{linkname::Serial, serial};
    Platform platform{world, world, world, links, ui, world};
    Domira app{platform};

    NestedSuspend() {
        SetDefaults(app.state, "/nonexistent/domira/");
        app.state.commPort = 1;
        app.state.interfaceType = CM11A;
        app.link.monitoredHouseCode = -1;
        app.state.logOutgoingTransmissions = true;
        DeriveWaits(app.state);
        app.serviceLoop.onTick = [this](TickKind kind) { ServiceTick(app, kind); };
        app.serviceLoop.start(app.state.interval);
    }
};

TEST_F(NestedSuspend, ClosesThePortUnderTheWaitingOperation) {
    bool portOpenWhenSuspended = false;
    serial.onWrite = [&](uint8_t) {
        if (serial.written().size() != 2)
            return; // after header and code: the driver now waits for the checksum
        world.schedule(500, [&] {
            portOpenWhenSuspended = serial.isOpen();
            EXPECT_FALSE(ExecuteFromBus(app, "SUSPEND"));
        });
    };
    ExecuteFromBus(app, "A,1,ON");
    ExecuteFromBus(app, "A,2,ON");
    world.advance(1500);
    EXPECT_TRUE(portOpenWhenSuspended);
    EXPECT_FALSE(serial.isOpen());
    EXPECT_EQ(serial.opens(), 1);
    EXPECT_TRUE(app.state.suspended);
    // The waiting command ends with the failure of the closed port as its outcome, and the line
    // behind it stays queued.
    const std::string failed = "~A~1~ON;Error  " + std::to_string(errnum::PortNotOpen);
    EXPECT_EQ(app.status.label(), failed);
    EXPECT_EQ(app.status.panel(1), "~A~1~ON completed rc=" + std::to_string(errnum::PortNotOpen));
    ASSERT_EQ(app.transmissionLog.size(), 2u);
    EXPECT_TRUE(app.transmissionLog.lines()[0].ends_with(" [DDE] SUSPEND;OK"));
    EXPECT_TRUE(app.transmissionLog.lines()[1].ends_with(" [DDE] " + failed));
    world.advance(30000);
    EXPECT_EQ(serial.opens(), 1);
    ASSERT_EQ(app.commandQueue.size(), 1u);
    EXPECT_EQ(QueueText(app.commandQueue.at(0)), "DDE=~A~2~ON");
}

} // namespace
} // namespace domira::test
