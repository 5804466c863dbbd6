#include "engine_world.h"
#include "tests/support/driver_access.h"

#include "core/engine/command_interface.h"
#include "core/settings/settings_file.h"
#include "core/window_rules/options_apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace domira::test {
namespace {

class RecordingHooks : public MainWindowHooks {
public:
    std::vector<std::string> steps;
    void setCaption(const std::string& c) override { steps.push_back("caption " + c); }
    void selectFirstTab() override { steps.push_back("first tab"); }
    void addTrayIcon() override { steps.push_back("tray icon"); }
    void setTabCaptions(const std::string& c) override { steps.push_back("tabs " + c); }
    void setupOptionControls() override { steps.push_back("options"); }
    void disableCommandBuilder() override { steps.push_back("builder off"); }
};

struct Startup : EngineWorld, ::testing::Test {
    RecordingHooks hooks;
    std::string folder;

    // A program folder of its own, so the settings are looked for nowhere else.
    void SetUp() override {
        char name[] = "/tmp/domira-startup-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(Startup, RunsItsStepsInOrderAndStartsTheLoop) {
    MainStartSequence(app, hooks, folder);
    EXPECT_EQ(hooks.steps, (std::vector<std::string>{
                               "caption Domira ~ Domira", "first tab", "tray icon",
                               "tabs Menu Builder|Log|Options|About", "options", "builder off"}));
    EXPECT_EQ(app.state.programDirectory, folder + "/");
    EXPECT_EQ(app.state.iniPath, folder + "/Domira.INI");
    EXPECT_EQ(app.serviceLoop.period(), 1500);
    EXPECT_EQ(app.status.panel(3), "CommPort:  1");
    EXPECT_EQ(app.status.panel(2), "CP290");
}

// The settings file is read over the defaults, the waits are derived from what it gave, and the
// clock display is filled soon after start only when it refreshes by itself.
TEST_F(Startup, ReadsTheSettingsThenDerivesAndQueuesTheFirstRefresh) {
    struct Row {
        const char* ini; // nullptr: no settings file
        bool displayClock, logOutgoing;
        int shortWait, longWait, savedLeft;
        std::vector<std::string> queued;
    };
    const Row rows[] = {
        {nullptr, false, false, 10, 20, 2940, {}},
        {"[Domira]\nDisplayClock=True\nClockRefreshRate=5\n",
         true,
         false,
         10,
         20,
         2940,
         {"REFRESHCLOCK"}},
        {"[Domira]\nDisplayClock=True\nClockRefreshRate=0\n", true, false, 10, 20, 2940, {}},
        {"[Domira]\nDisplayClock=False\nClockRefreshRate=5\n", false, false, 10, 20, 2940, {}},
        {"[Domira]\nWaitTime=3\nLogOutgoingTransmissions=True\nLeft=500\n",
         false,
         true,
         1,
         8,
         500,
         {}},
    };
    for (const Row& r : rows) {
        EngineWorld fresh;
        RecordingHooks freshHooks;
        std::filesystem::remove(folder + "/Domira.INI");
        if (r.ini)
            std::ofstream(folder + "/Domira.INI") << r.ini;
        const std::string where = r.ini ? r.ini : "no file";
        MainStartSequence(fresh.app, freshHooks, folder);
        const State& s = fresh.app.state;
        EXPECT_EQ(s.displayClock, r.displayClock) << where;
        EXPECT_EQ(s.logOutgoingTransmissions, r.logOutgoing) << where;
        EXPECT_EQ(s.shortWait, r.shortWait) << where;
        EXPECT_EQ(s.longWait, r.longWait) << where;
        EXPECT_EQ(s.savedLeft, r.savedLeft) << where;
        EXPECT_EQ(fresh.app.link.monitoredHouseCode, -1) << where;
        EXPECT_EQ(fresh.queue(), r.queued) << where;
    }
}

// A word that names no model this build drives runs as the default model, is said at start, and
// is written back as it stood unless the user chooses another model.
TEST_F(Startup, AnUnknownInterfaceWordIsReportedRunsAsTheDefaultAndIsKept) {
    struct Row {
        const char* word;
        std::optional<int> chosen; // applied in the Options before the end
        const char* written;
    };
    for (const Row& r : {Row{"CM11", {}, "CM11"}, Row{"cm11a", {}, "cm11a"},
                         Row{"CM11", int{CP290}, "CM11"}, Row{"CM11", int{CM11A}, "CM11A"}}) {
        EngineWorld fresh;
        RecordingHooks freshHooks;
        const std::string ini = folder + "/Domira.INI";
        std::ofstream(ini) << "[Domira]\nInterface=" << r.word << "\n";
        testing::internal::CaptureStderr();
        MainStartSequence(fresh.app, freshHooks, folder);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string said = std::string("Interface=") + r.word + " names no interface";
        EXPECT_EQ(fresh.app.state.interfaceType, CP290) << r.word;
        EXPECT_NE(fresh.app.status.panel(1).find(said), std::string::npos) << r.word;
        ASSERT_FALSE(fresh.app.transmissionLog.lines().empty()) << r.word;
        EXPECT_NE(fresh.app.transmissionLog.lines().back().find(said), std::string::npos);
        EXPECT_NE(err.find(said), std::string::npos) << err;
        if (r.chosen) {
            OptionControls c = ControlsFromSettings(fresh.app.state, {});
            c.interfaceKind = *r.chosen;
            ApplyOptionControls(fresh.app.state, c);
        }
        SaveSettings(fresh.app.state, fresh.app.userCommands);
        std::ifstream in(ini);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const std::string line = std::string("\nInterface=") + r.written;
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << r.word << ": " << text;
        EXPECT_TRUE(std::string("\r\n").find(text[at + line.size()]) != std::string::npos)
            << r.word << ": " << text;
    }
}

// A known word says nothing.
TEST_F(Startup, AKnownInterfaceWordSaysNothing) {
    std::ofstream(folder + "/Domira.INI") << "[Domira]\nInterface=CM11A\n";
    testing::internal::CaptureStderr();
    MainStartSequence(app, hooks, folder);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(app.state.interfaceType, CM11A);
    EXPECT_TRUE(app.transmissionLog.lines().empty());
}

// A USB interface is open from the start and heard whatever MonopolizeCommPort says; a serial
// port not watched (not monopolised, or incoming transmissions not logged) hears the power line
// only during commands, and whoever set up what waits for heard traffic is told so once.
TEST_F(Startup, HearingFromTheStartOrALineThatSaysWhyNot) {
    struct Row {
        const char* ini;
        bool openedAtStart;
        bool said;
        bool watched = false; // read as it comes
    };
    const Row rows[] = {
        {"[Domira]\nInterface=CM15A\n[Modules]\nS3F=door,Back door\n", true, false, true},
        {"[Domira]\nInterface=CM19A\n", true, false, true},
        {"[Domira]\nInterface=CM11A\n[Modules]\nA1=lamp,Hall\n", false, true},
        {"[Domira]\nInterface=CM11A\n[MQTT]\nHost=127.0.0.1\n", false, true},
        {"[Domira]\nInterface=CM11A\n[Web]\nListen=127.0.0.1:8080\n", false, true},
        {"[Domira]\nInterface=CM11A\n", false, false},
        // A model that hears nothing waits for nothing, and nothing is said.
        {"[Domira]\nInterface=CM17A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\n"
         "[Modules]\nA1=lamp,Hall\n",
         true, false, false},
        {"[Domira]\nInterface=CM11A\nMonopolizeCommPort=True\n[Modules]\nA1=lamp,Hall\n", true,
         true},
        {"[Domira]\nInterface=CM11A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\n["
         "Modules]\nA1=lamp,Hall\n",
         true, false, true},
    };
    for (const Row& r : rows) {
        EngineWorld fresh;
        RecordingHooks freshHooks;
        std::ofstream(folder + "/Domira.INI") << r.ini;
        MainStartSequence(fresh.app, freshHooks, folder);
        EXPECT_EQ(fresh.ops.open, r.openedAtStart) << r.ini;
        const auto& lines = fresh.app.transmissionLog.lines();
        bool said = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("heard only while the port is open") != std::string::npos;
        });
        EXPECT_EQ(said, r.said) << r.ini;
        EXPECT_EQ(WatchingIncoming(fresh.app), r.watched) << r.ini;
    }
}

TEST_F(Startup, DerivesTheWaits) {
    struct Row {
        int wait, shortWait, longWait;
    };
    for (Row r :
         {Row{1, 1, 6}, Row{5, 1, 10}, Row{6, 1, 11}, Row{15, 10, 20}, Row{119, 114, 124}}) {
        app.state.waitTime = r.wait;
        DeriveWaits(app.state);
        EXPECT_EQ(app.state.shortWait, r.shortWait) << r.wait;
        EXPECT_EQ(app.state.longWait, r.longWait) << r.wait;
    }
}

TEST_F(Startup, ProgramDirectoryGetsOneTrailingSeparator) {
    for (auto [given, expected] : {std::pair{"/", "/"}, std::pair{"/opt/domira", "/opt/domira/"},
                                   std::pair{"/opt/domira/", "/opt/domira/"}}) {
        SetDefaults(app.state, given);
        EXPECT_EQ(app.state.programDirectory, expected);
        EXPECT_EQ(app.state.iniPath, std::string(expected) + "Domira.INI");
    }
}

TEST_F(Startup, CentreWindowFallsBackTo100UnitsWhenTheWindowDoesNotFit) {
    struct Row {
        int screenW, screenH, left, top;
    };
    for (Row r : {Row{28800, 16200, 10560, 5100}, Row{6000, 16200, 100, 5100},
                  Row{28800, 5000, 10560, 100}, Row{7800, 6150, 100, 100}}) {
        ui.screenW = r.screenW;
        ui.screenH = r.screenH;
        WindowPosition at = CentreWindow(app, ConfigWindowWidth, ConfigWindowHeight);
        EXPECT_EQ(at.left, r.left) << r.screenW;
        EXPECT_EQ(at.top, r.top) << r.screenH;
        EXPECT_EQ(ui.movedLeft, r.left);
    }
}

TEST_F(Startup, ExitSequenceRemovesTheIconClosesThePortAndEnds) {
    try {
        ExitSequence(app);
        FAIL() << "returned";
    } catch (const fake::ProcessEnded& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_TRUE(ui.trayIconRemoved);
    EXPECT_TRUE(ui.helpClosed);
    EXPECT_EQ(ops.calls, std::vector<std::string>{"close"});
}

// A step that fails at exit costs neither the module states nor the steps after it.
TEST_F(Startup, AFailingExitStepLosesNothingElse) {
    MainStartSequence(app, hooks, folder);
    CommandPerformed(app.modules.table(), CM11A, 0, 0, x10::On, -1);
    int laterSteps = 0;
    app.beforeExit.push_back([] { throw std::runtime_error("hub gone"); });
    app.beforeExit.push_back([&] { ++laterSteps; });
    EXPECT_THROW(ExitSequence(app), fake::ProcessEnded);
    std::ifstream state(folder + "/Domira.state");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(state), {}),
              "Domira.state 2\nA1 on 210 210\n");
    EXPECT_EQ(laterSteps, 1);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Domira.INI"));
}

TEST_F(Startup, ExitWaitsForTheQueueShowingThePendingText) {
    app.serviceLoop.start(1500);
    app.commandQueue.append("EXIT");
    for (int i = 1; i <= 10; ++i)
        app.commandQueue.append("~A~" + std::to_string(i) + "~ON");
    int pendingTexts = 0;
    size_t sendsAtEnd = 0;
    try {
        for (int i = 0; i < 100; ++i) {
            world.advance(500);
            if (app.status.label().find("Program Termination pending") != std::string::npos) {
                ++pendingTexts;
                app.status.setLabel("");
            }
        }
        FAIL() << "did not end";
    } catch (const fake::ProcessEnded&) {
        for (const auto& c : ops.calls)
            sendsAtEnd += c.rfind("cp290", 0) == 0;
    }
    EXPECT_EQ(sendsAtEnd, 10u);
    EXPECT_GE(pendingTexts, 4);
    EXPECT_TRUE(app.commandQueue.empty());
    // Ended by the first check that found the queue empty: within one check period of the last.
    EXPECT_LE(world.nowMs(), 11 * 1500 + 2500 + 500);
}

TEST_F(Startup, ExitEndsTheProcessFromInsideAReplyWait) {
    app.serviceLoop.start(1500);
    app.commandQueue.append("EXIT");
    app.commandQueue.append("~A~1~ON");
    bool resumed = false;
    ops.duringSend = [&] {
        replyWait(15000);
        resumed = true;
    };
    EXPECT_THROW(world.advance(20000), fake::ProcessEnded);
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(ui.trayIconRemoved);
    EXPECT_EQ(ops.calls.back(), "close");
}

TEST_F(Startup, SuspendWhileTerminatingKeepsTheProgramAlive) {
    app.serviceLoop.start(1500);
    app.commandQueue.append("EXIT");
    app.commandQueue.append("~A~1~ON");
    world.advance(1500); // EXIT performed
    ToggleSuspend(app);
    world.advance(30000);
    EXPECT_EQ(app.commandQueue.size(), 1u);
    EXPECT_TRUE(ExecuteFromBus(app, "UNSUSPEND") == false);
    EXPECT_TRUE(app.state.suspended); // refused while terminating
    ToggleSuspend(app);
    EXPECT_THROW(world.advance(10000), fake::ProcessEnded);
}

} // namespace
} // namespace domira::test
