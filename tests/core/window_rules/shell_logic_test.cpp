#include "tests/core/engine/engine_world.h"

#include "core/engine/status_panels.h"
#include "core/engine/window_geometry.h"
#include "core/window_rules/config_window_logic.h"
#include "core/window_rules/panel_click.h"
#include "core/window_rules/tray_routing.h"

#include <gtest/gtest.h>

#include <array>

namespace domira::test {
namespace {

using Lines = std::vector<std::string>;

// --- tray routing ---

TEST(TrayRouting, NormalStateForBothButtonSettings) {
    using enum TrayAction;
    struct Row {
        TrayClick message;
        bool rightClickToConfigure, shift, visible;
        TrayAction expected;
    };
    const std::vector<Row> rows = {
        // Right button pops up, left configures.
        {TrayClick::LeftPress, false, false, false, Configure},
        {TrayClick::LeftDoubleClick, false, false, false, Configure},
        {TrayClick::LeftPress, false, false, true, BringToTop},
        {TrayClick::LeftDoubleClick, false, false, true, BringToTop},
        {TrayClick::LeftPress, false, true, false, AskUnload},
        {TrayClick::LeftPress, false, true, true, AskUnload},
        {TrayClick::RightRelease, false, false, false, PopUp},
        {TrayClick::RightRelease, false, true, false,
         PopUp}, // Shift counts on the configure path only
        {TrayClick::RightRelease, false, false, true, PopUp},
        {TrayClick::RightPress, false, false, false, Ignore},
        {TrayClick::RightDoubleClick, false, false, false, Ignore},
        // Left button pops up, right configures.
        {TrayClick::LeftPress, true, false, false, PopUp},
        {TrayClick::LeftDoubleClick, true, false, false, PopUp},
        {TrayClick::LeftPress, true, true, false, PopUp},
        {TrayClick::RightRelease, true, false, false, Configure},
        {TrayClick::RightRelease, true, false, true, BringToTop},
        {TrayClick::RightRelease, true, true, false, AskUnload},
        {TrayClick::RightPress, true, false, false, Ignore},
        {TrayClick::RightDoubleClick, true, false, false, Ignore},
    };
    for (const Row& r : rows) {
        TrayContext c{false, r.rightClickToConfigure, r.shift, r.visible};
        EXPECT_EQ(RouteTrayMessage(r.message, c), r.expected)
            << static_cast<int>(r.message) << " rctc " << r.rightClickToConfigure << " shift "
            << r.shift << " visible " << r.visible;
    }
}

TEST(TrayRouting, OtherMessagesAreIgnoredInEveryState) {
    for (TrayClick message : {TrayClick::None})
        for (bool suspended : {false, true})
            for (bool rctc : {false, true})
                EXPECT_EQ(RouteTrayMessage(message, {suspended, rctc, false, false}),
                          TrayAction::Ignore);
}

TEST(TrayRouting, SuspendedEveryClickPopsUpAndTheWindowCannotBeReached) {
    struct Row {
        TrayClick message;
        TrayAction expected;
    };
    const std::vector<Row> rows = {
        {TrayClick::LeftPress, TrayAction::PopUp},
        {TrayClick::LeftDoubleClick, TrayAction::PopUp},
        {TrayClick::RightPress, TrayAction::PopUp}, // on the press, not the release
        {TrayClick::RightDoubleClick, TrayAction::PopUp},
        {TrayClick::RightRelease, TrayAction::Ignore}};
    for (const Row& r : rows)
        for (bool rctc : {false, true})
            for (bool shift : {false, true})
                for (bool visible : {false, true})
                    EXPECT_EQ(RouteTrayMessage(r.message, {true, rctc, shift, visible}), r.expected)
                        << static_cast<int>(r.message) << " rctc " << rctc << " shift " << shift;
}

TEST(TrayRouting, PopupEnablingTable) {
    struct Row {
        bool visible, suspendChecked;
        PopupEnabling expected; // configure, unload, suspend, sync, user entries
    };
    const std::vector<Row> rows = {
        {true, false, {false, false, false, true, true}},
        {true, true, {false, false, false, true, true}},
        {false, true, {false, false, true, false, false}},
        {false, false, {true, true, true, true, true}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PopupEnablingFor(r.visible, r.suspendChecked), r.expected)
            << r.visible << r.suspendChecked;
}

// Opens the window as the real one would: the sink then reports it visible.
struct RecordingTray : TrayView {
    fake::FakeUi& ui;
    Lines calls;
    explicit RecordingTray(fake::FakeUi& u) : ui(u) {}
    void popUpMenu() override { calls.push_back("popup"); }
    void openConfigWindow() override {
        calls.push_back("open");
        ui.visible = true;
    }
    void bringConfigWindowToTop() override { calls.push_back("top"); }
};

struct Tray : EngineWorld, ::testing::Test {
    RecordingTray view{ui};
};

TEST_F(Tray, LeftDoubleClickOpensOnThePressThenBringsTheWindowUp) {
    TrayMessage(app, view, TrayClick::LeftPress, false);
    TrayMessage(app, view, TrayClick::None, false);
    TrayMessage(app, view, TrayClick::LeftDoubleClick, false);
    TrayMessage(app, view, TrayClick::None, false);
    EXPECT_EQ(view.calls, (Lines{"open", "top"}));
}

TEST_F(Tray, RightClickPopsUpOnTheReleaseOnly) {
    for (TrayClick m : {TrayClick::RightPress, TrayClick::RightRelease})
        TrayMessage(app, view, m, false);
    EXPECT_EQ(view.calls, (Lines{"popup"}));
}

TEST_F(Tray, ShiftAsksBeforeUnloadingAndNoLeavesEverythingAsItWas) {
    ui.answers = {MsgResult::No};
    TrayMessage(app, view, TrayClick::LeftPress, true);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Unload Domira?");
    EXPECT_EQ(ui.boxes[0].title, "Domira ~ QUESTION");
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_FALSE(ui.visible);
    EXPECT_FALSE(ui.trayIconRemoved);
}

TEST_F(Tray, YesToUnloadEndsTheProgramAtOnceWithQueuedCommands) {
    app.commandQueue.append("Lamp~A~1~ON");
    ui.answers = {MsgResult::Yes};
    try {
        TrayMessage(app, view, TrayClick::LeftPress, true);
        FAIL() << "the program went on";
    } catch (const fake::ProcessEnded& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_TRUE(ui.trayIconRemoved);
    EXPECT_EQ(app.commandQueue.size(), 1u);
}

TEST_F(Tray, SuspendedShiftClickPopsUpWithoutAsking) {
    app.state.suspended = true;
    TrayMessage(app, view, TrayClick::LeftPress, true);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(view.calls, (Lines{"popup"}));
}

// --- status bar clicks ---

TEST(PanelClick, KindByTheFirstFourCharacters) {
    struct Row {
        const char* text;
        PanelKind kind;
    };
    for (Row r :
         {Row{"CommPort:  1", PanelKind::Port}, Row{"Comm", PanelKind::Port},
          Row{"Comm 1", PanelKind::Port}, Row{"CommLamp~A~1~ON;OK", PanelKind::Port},
          Row{"COMMPORT=2;OK", PanelKind::Other}, Row{"comm", PanelKind::Other},
          Row{"Com", PanelKind::Other}, Row{"", PanelKind::Other}, Row{"CP290", PanelKind::Clock},
          Row{"CM11A Clock: 1:30 PM", PanelKind::Clock}, Row{"CP10A Clock: ", PanelKind::Clock},
          Row{"CM1", PanelKind::Other}, Row{"cp29", PanelKind::Other},
          Row{"Interface Time:", PanelKind::Other}, Row{" CP290", PanelKind::Other}})
        EXPECT_EQ(ClassifyPanelText(r.text), r.kind) << r.text;
}

struct Panels : EngineWorld, ::testing::Test {};

TEST_F(Panels, ClicksShowThePortOrOfferARefresh) {
    struct Row {
        int panel;
        std::string text;
        bool displayClock, portOpen;
        MsgResult answer;
        std::string box; // empty: no box
        MsgIcon icon;
        MsgButtons buttons;
        size_t refreshes;
    };
    const char* info = "Domira ~ INFORMATION";
    const std::vector<Row> rows = {
        {3, "CommPort:  1", true, false, MsgResult::Ok, "CommPort is CLOSED.", MsgIcon::None,
         MsgButtons::Ok, 0},
        {3, "CommPort:  8", true, true, MsgResult::Ok, "CommPort is OPEN.", MsgIcon::None,
         MsgButtons::Ok, 0},
        {2, "CM11A Clock: 1:30 PM", true, false, MsgResult::Yes, "Refresh Clock Display Now?",
         MsgIcon::Question, MsgButtons::YesNo, 1},
        {2, "CP290", true, false, MsgResult::No, "Refresh Clock Display Now?", MsgIcon::Question,
         MsgButtons::YesNo, 0},
        {2, "CP10A Clock: ", false, false, MsgResult::Ok, "Clock Display is disabled.",
         MsgIcon::None, MsgButtons::Ok, 0},
        {2, "Interface Time:", true, false, MsgResult::Ok, "", MsgIcon::None, MsgButtons::Ok, 0},
        {1, "Lamp~A~1~ON completed rc=0", true, true, MsgResult::Ok, "", MsgIcon::None,
         MsgButtons::Ok, 0},
        // The text decides, not the panel's number.
        {1, "Comm light~A~1~ON completed rc=0", true, true, MsgResult::Ok, "CommPort is OPEN.",
         MsgIcon::None, MsgButtons::Ok, 0},
        {1, "CM11A in the hall", false, false, MsgResult::Ok, "Clock Display is disabled.",
         MsgIcon::None, MsgButtons::Ok, 0},
    };
    for (const Row& r : rows) {
        ui.boxes.clear();
        ops.calls.clear();
        app.commandQueue.clear();
        app.state.displayClock = r.displayClock;
        ops.open = r.portOpen;
        app.status.setPanel(r.panel, r.text);
        ui.answers = {r.answer};
        StatusPanelClick(app, r.panel);
        if (r.box.empty()) {
            EXPECT_TRUE(ui.boxes.empty()) << r.text;
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u) << r.text;
            EXPECT_EQ(ui.boxes[0].text, r.box);
            EXPECT_EQ(ui.boxes[0].title,
                      r.buttons == MsgButtons::YesNo ? "Domira ~ QUESTION" : info);
            EXPECT_EQ(ui.boxes[0].icon, r.icon) << r.text;
            EXPECT_EQ(ui.boxes[0].buttons, r.buttons) << r.text;
        }
        EXPECT_EQ(queue(), Lines(r.refreshes, "REFRESHCLOCK")) << r.text;
        // Looking at the port never opens or closes it.
        EXPECT_TRUE(ops.calls.empty()) << r.text;
        EXPECT_EQ(ops.open, r.portOpen);
    }
}

TEST_F(Panels, ClockPanelNamesTheInterfaceAndThePortPanelHasTwoBlanks) {
    struct Row {
        int interfaceType;
        std::string clockPanel; // after a clock reading that showed a time
    };
    for (const Row& r :
         {Row{0, "CP290"}, Row{1, "CM11A"}, Row{2, "CP10A"}, Row{3, "CM15A"}, Row{4, "CM19A"},
          Row{5, "CM17A"}, Row{6, "CM11A Clock: 1:30 PM"}, Row{-1, "CM11A Clock: 1:30 PM"}}) {
        app.status.setPanel(2, "CM11A Clock: 1:30 PM");
        app.state.interfaceType = r.interfaceType;
        ShowInterfaceInClockPanel(app);
        EXPECT_EQ(app.status.panel(2), r.clockPanel) << r.interfaceType;
    }
    EXPECT_EQ(PortPanelText(1), "CommPort:  1");
    EXPECT_EQ(PortPanelText(8), "CommPort:  8");
}

TEST_F(Panels, NumbersOutsideOneToThreeDoNothing) {
    app.status.setPanel(3, "CommPort:  1");
    for (int n : {0, 4, -1})
        StatusPanelClick(app, n);
    EXPECT_TRUE(ui.boxes.empty());
}

// --- configuration window rules ---

class RecordingWindowView : public ConfigWindowView {
public:
    explicit RecordingWindowView(fake::FakeUi& ui) : ui_(ui) {}
    int page = 0;
    std::array<bool, 4> enabled{true, true, true, true};
    Lines calls;
    std::string about;

    int currentPage() const override { return page; }
    void showPage(int index) override { page = index; }
    bool pageEnabled(int index) const override { return enabled.at(index); }
    void setPageEnabled(int index, bool on) override { enabled.at(index) = on; }
    void menuBuilderOpening() override { calls.push_back("builder opening"); }
    void menuBuilderReload() override { calls.push_back("builder reload"); }
    void applyOptions() override { calls.push_back("applySettings"); }
    void resetOptions() override { calls.push_back("showSettings"); }
    void setAboutText(const std::string& text) override { about = text; }
    void showWindow() override {
        calls.push_back("show");
        ui_.visible = true;
    }
    void hideWindow() override {
        calls.push_back("hide");
        ui_.visible = false;
    }
    void openHelp(const std::string& path) override { calls.push_back("help " + path); }

private:
    fake::FakeUi& ui_;
};

struct Window : EngineWorld, ::testing::Test {
    RecordingWindowView view{ui};
    Window() { app.serviceLoop.start(app.state.interval); }
    bool select(int index) { return SelectPage(app, view, index); }
    void open() {
        OpenConfigWindow(app, view);
        view.calls.clear();
    }
};

TEST_F(Window, AboutTextIsExactlyTwoLines) {
    EXPECT_EQ(AboutText(), "  Domira ~ Domira v1.12\r\n  Build Date: 1998/11/11\r\n");
}

TEST_F(Window, OptionsStopsTheLoopAndLeavingItResumes) {
    open();
    ASSERT_TRUE(select(page::Options));
    EXPECT_EQ(app.serviceLoop.period(), 0);
    EXPECT_EQ(app.status.panel(1), "Suspending Interface Communications...");
    // Callers whose commands wait are told why.
    EXPECT_EQ(app.status.held(), "paused: the Options page is open on the desktop");
    ASSERT_TRUE(select(page::Log));
    EXPECT_EQ(app.serviceLoop.period(), 1500);
    EXPECT_EQ(app.status.panel(1), "Resuming Interface Communications...");
    EXPECT_EQ(app.status.held(), "");
    // With the loop running nothing is said.
    app.status.setPanel(1, "Lamp~A~1~ON completed rc=0");
    ASSERT_TRUE(select(page::MenuBuilder));
    EXPECT_EQ(app.status.panel(1), "Lamp~A~1~ON completed rc=0");
    // Closed while the Options page shows: no longer held either.
    for (WindowButton button : {WindowButton::Ok, WindowButton::Cancel}) {
        open();
        ASSERT_TRUE(select(page::Options));
        EXPECT_NE(app.status.held(), "");
        WindowButtonClick(app, view, button);
        EXPECT_EQ(app.status.held(), "");
    }
}

TEST_F(Window, CommandsQueuedWhileOptionsShowsRunAfterwardsInOrder) {
    open();
    app.commandQueue.clear();
    select(page::Options);
    for (const char* line : {"~A~1~ON", "~A~2~ON", "~A~3~OFF"})
        app.commandQueue.append(line);
    world.advance(60000);
    EXPECT_TRUE(ops.calls.empty());
    EXPECT_EQ(queue().size(), 3u);
    select(page::About);
    world.advance(3 * 1500);
    EXPECT_EQ(ops.calls, (Lines{"cp290 0 0 2 -1", "close", "cp290 0 1 2 -1", "close",
                                "cp290 0 2 3 -1", "close"}));
}

TEST_F(Window, OptionsIsRefusedDuringAClockSynchronisation) {
    open();
    select(page::Log);
    app.state.clockSyncInProgress = true;
    EXPECT_TRUE(BeforePageChange(app, view, page::Log, page::Options));
    EXPECT_FALSE(select(page::Options));
    EXPECT_EQ(view.page, page::Log);
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_EQ(app.status.panel(1), "Interface Clock Synchronization in Progress!");
    EXPECT_EQ(app.serviceLoop.period(), 1500);
}

TEST_F(Window, AboutBuildsItsTextEachTimeItIsSelected) {
    open();
    select(page::About);
    EXPECT_EQ(view.about, AboutText(InterfaceName(app.state.interfaceType)));
    view.about.clear();
    select(page::Log);
    EXPECT_TRUE(view.about.empty());
    app.state.interfaceType = CM15A;
    select(page::About);
    EXPECT_EQ(view.about, AboutText("CM15A"));
    EXPECT_NE(view.about.find("  Interface: CM15A\r\n"), std::string::npos);
}

TEST_F(Window, OpeningQueuesARefreshOnlyForAnOnDemandClock) {
    struct Row {
        bool displayClock;
        int rate;
        size_t refreshes;
    };
    for (Row r : {Row{true, 0, 1}, Row{true, 5, 0}, Row{false, 0, 0}}) {
        app.commandQueue.clear();
        app.state.displayClock = r.displayClock;
        app.state.clockRefreshRate = r.rate;
        OpenConfigWindow(app, view);
        WindowButtonClick(app, view, WindowButton::Cancel);
        OpenConfigWindow(app, view);
        EXPECT_EQ(queue(), Lines(2 * r.refreshes, "REFRESHCLOCK")) << r.displayClock << r.rate;
    }
}

TEST_F(Window, OpeningStartsOnMenuBuilderWithAFreshBackup) {
    view.page = page::About;
    app.userCommands.lines = {"Lamp~A~1~ON", "Hall~B~ 3~DIM~8"};
    app.userCommands.linesBeforeEdit = {"old"};
    OpenConfigWindow(app, view);
    EXPECT_EQ(view.page, page::MenuBuilder);
    EXPECT_EQ(view.calls, (Lines{"builder opening", "show"}));
    EXPECT_EQ(app.userCommands.linesBeforeEdit, app.userCommands.lines);
    EXPECT_TRUE(ui.visible);
}

TEST_F(Window, OpeningAfterASuspendHidTheOptionsPageRestartsTheLoop) {
    open();
    select(page::Options);
    ui.hideConfigWindow(); // what a suspend does: nothing applied or undone
    EXPECT_EQ(app.serviceLoop.period(), 0);
    OpenConfigWindow(app, view);
    EXPECT_EQ(app.serviceLoop.period(), 1500);
    EXPECT_EQ(app.status.panel(1), "Resuming Interface Communications...");
}

TEST_F(Window, OkAppliesRebuildsTheMenuAndHides) {
    open();
    app.userCommands.lines = {"Lamp~A~1~ON"};
    int rebuilds = ui.trayRebuilds;
    WindowButtonClick(app, view, WindowButton::Ok);
    EXPECT_EQ(view.calls, (Lines{"applySettings", "hide"}));
    EXPECT_EQ(ui.trayRebuilds, rebuilds + 1);
    EXPECT_EQ(app.userCommands.trayCaptions, (Lines{"Lamp~A~1~ON"}));
    EXPECT_FALSE(ui.visible);
}

TEST_F(Window, OkReleasesOnlyAnIdlePort) {
    struct Row {
        bool queued, monopolize, commandRunning, closes;
    };
    for (Row r : {Row{false, false, false, true}, Row{true, false, false, false},
                  Row{false, true, false, false}, Row{false, false, true, false}}) {
        open();
        ops.calls.clear();
        app.commandQueue.clear();
        if (r.queued)
            app.commandQueue.append("~A~1~ON");
        app.state.monopolizeCommPort = r.monopolize;
        app.serviceLoop.setBusy(r.commandRunning);
        WindowButtonClick(app, view, WindowButton::Ok);
        EXPECT_EQ(ops.calls, r.closes ? Lines{"close"} : Lines{})
            << r.queued << r.monopolize << r.commandRunning;
        app.serviceLoop.setBusy(false);
    }
}

TEST_F(Window, OkScrubsOnlyWhenAnInterfaceChangeWasPending) {
    app.state.interfaceType = CP290;
    const Lines lines = {"Up~A~1~BRIGHTEN", "Lamp~A~2~ON"};
    for (bool pending : {false, true}) {
        app.userCommands.lines = lines;
        open();
        view.enabled[page::MenuBuilder] = !pending;
        WindowButtonClick(app, view, WindowButton::Ok);
        EXPECT_TRUE(view.enabled[page::MenuBuilder]);
        EXPECT_EQ(app.userCommands.lines, pending ? Lines{"Lamp~A~2~ON"} : lines) << pending;
        EXPECT_EQ(app.userCommands.trayCaptions, app.userCommands.lines);
    }
}

TEST_F(Window, CancelRestoresTheListAndTheControlsWithoutScrubOrRebuild) {
    app.state.interfaceType = CP290;
    app.userCommands.lines = {"Up~A~1~BRIGHTEN"};
    open();
    app.userCommands.lines = {"Edited~A~1~ON", "New~A~2~OFF"};
    view.enabled[page::MenuBuilder] = false;
    int rebuilds = ui.trayRebuilds;
    WindowButtonClick(app, view, WindowButton::Cancel);
    EXPECT_EQ(view.calls, (Lines{"showSettings", "builder reload", "hide"}));
    EXPECT_EQ(app.userCommands.lines, (Lines{"Up~A~1~BRIGHTEN"}));
    EXPECT_TRUE(view.enabled[page::MenuBuilder]);
    EXPECT_EQ(ui.trayRebuilds, rebuilds);
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(Window, OkOrCancelOnTheOptionsPageRestartsTheLoopSilently) {
    for (WindowButton button : {WindowButton::Ok, WindowButton::Cancel}) {
        open();
        select(page::Options);
        WindowButtonClick(app, view, button);
        EXPECT_EQ(app.serviceLoop.period(), 1500) << static_cast<int>(button);
        EXPECT_EQ(app.status.panel(1), "Suspending Interface Communications...")
            << static_cast<int>(button);
        // The selected page stays until the window opens again.
        EXPECT_EQ(view.page, page::Options);
    }
}

TEST_F(Window, HelpOpensThePageAndLeavesTheWindowAsItWas) {
    open();
    select(page::Options);
    WindowButtonClick(app, view, WindowButton::Help);
    EXPECT_EQ(view.calls, (Lines{"help /nonexistent/domira/Domira.html"}));
    EXPECT_TRUE(ui.visible);
    EXPECT_EQ(view.page, page::Options);
    EXPECT_EQ(app.serviceLoop.period(), 0);
}

// --- geometry ---

TEST(Geometry, CentringFallsBackTo100UnitsOnASmallScreen) {
    struct Row {
        double screenW, screenH;
        int left, top;
    };
    for (Row r : {Row{28800, 16200, 10560, 5100}, Row{6000, 16200, 100, 5100},
                  Row{28800, 5000, 10560, 100}, Row{7800, 6150, 100, 100}}) {
        WindowPosition at = CentredPosition(r.screenW, r.screenH, 7680, 6000);
        EXPECT_EQ(at.left, r.left) << r.screenW;
        EXPECT_EQ(at.top, r.top) << r.screenH;
    }
    WindowPosition splash = CentredPosition(19200, 12000, 4815, 1860);
    EXPECT_EQ(splash.left, 7193); // 7192.5: halves away from zero
    EXPECT_EQ(splash.top, 5070);
}

} // namespace
} // namespace domira::test
