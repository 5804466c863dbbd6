#include "tests/ui/page_world.h"

#include "core/settings/settings_file.h"
#include "platform/run_error.h"
#include "ui/options_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <filesystem>
#include <fstream>

namespace domira::test {
namespace {

struct Options : PageWorld<OptionsPage>, ::testing::Test {
    Options() {
        app.state.defaultLeft = DesignLeft;
        app.state.defaultTop = DesignTop;
    }
    void open() {
        makePage();
        page->showSettings();
    }
    QRadioButton* port(int n) const {
        return find<QRadioButton>(QStringLiteral("optComm%1").arg(n));
    }
    QCheckBox* monopolize() const { return find<QCheckBox>("chkMonopolize"); }
    QRadioButton* kind(int i) const {
        return find<QRadioButton>(QStringLiteral("optInterface%1").arg(i));
    }
    QCheckBox* ifOpt(int i) const {
        return find<QCheckBox>(QStringLiteral("chkInterfaceOpts%1").arg(i));
    }
    QRadioButton* rate(int i) const {
        return find<QRadioButton>(QStringLiteral("optClockRefreshRate%1").arg(i));
    }
    QCheckBox* general(int i) const {
        return find<QCheckBox>(QStringLiteral("chkGeneralOpts%1").arg(i));
    }
    QGroupBox* refreshFrame() const { return find<QGroupBox>("frmOptions4"); }
    void queueThree() {
        for (const char* line : {"a~A~ 1~ON", "b~B~ 2~ON", "c~C~ 3~ON"})
            app.commandQueue.append(line);
    }
    int checkedRate() const {
        for (int i = 0; i < 4; ++i)
            if (rate(i)->isChecked())
                return i;
        return -1;
    }
};

TEST_F(Options, AsDesignedLogIncomingAndTheRefreshFrameWaitForTheirRules) {
    makePage();
    EXPECT_FALSE(ifOpt(0)->isEnabled());
    EXPECT_FALSE(refreshFrame()->isEnabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(rate(i)->isEnabled());
}

TEST_F(Options, SetupControlsShowsEverySetting) {
    State& s = app.state;
    s.commPort = 5;
    s.monopolizeCommPort = true;
    s.interfaceType = CP10A;
    s.logIncomingTransmissions = true;
    s.logOutgoingTransmissions = false;
    s.displayClock = true;
    s.clockRefreshRate = 10;
    s.persistentWindowPosition = true;
    s.rightClickToConfigure = false;
    s.showDescriptionOnly = true;
    open();
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(port(n)->isChecked(), n == 5) << n;
    EXPECT_TRUE(monopolize()->isChecked());
    EXPECT_EQ(monopolize()->text(), "Monopolize\nCommPort");
    EXPECT_TRUE(kind(2)->isChecked());
    EXPECT_FALSE(kind(0)->isChecked());
    EXPECT_TRUE(ifOpt(0)->isChecked());
    EXPECT_TRUE(ifOpt(0)->isEnabled());
    EXPECT_FALSE(ifOpt(1)->isChecked());
    EXPECT_TRUE(ifOpt(2)->isChecked());
    EXPECT_TRUE(refreshFrame()->isEnabled());
    EXPECT_EQ(checkedRate(), 2);
    EXPECT_TRUE(general(0)->isChecked());
    EXPECT_FALSE(general(1)->isChecked());
    EXPECT_TRUE(general(2)->isChecked());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(window.tabs[0]);
}

// Every row of the interface table is offered, with its caption and tip, in a place of its own
// inside the frame, and choosing it applies it.
TEST_F(Options, EveryModelOfTheTableIsOfferedInAPlaceOfItsOwn) {
    open();
    page->show();
    const auto models = AllInterfaceTraits();
    QWidget* frame = kind(0)->parentWidget();
    for (size_t i = 0; i < models.size(); ++i) {
        const int n = static_cast<int>(i);
        QRadioButton* b = kind(n);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text().toStdString(), models[i].optionCaption);
        EXPECT_EQ(b->accessibleDescription().toStdString(), models[i].optionTip);
        EXPECT_TRUE(b->isVisible()) << models[i].name;
        EXPECT_TRUE(frame->rect().contains(b->geometry())) << models[i].name;
        for (int j = 0; j < n; ++j)
            EXPECT_FALSE(b->geometry().intersects(kind(j)->geometry()))
                << models[i].name << " on " << models[j].name;
        b->click();
        page->applySettings();
        EXPECT_EQ(app.state.interfaceType, models[i].kind);
        page->showSettings();
        EXPECT_TRUE(b->isChecked()) << models[i].name;
    }
    EXPECT_EQ(page->findChild<QRadioButton*>(
                  QStringLiteral("optInterface%1").arg(static_cast<int>(models.size()))),
              nullptr);
}

TEST_F(Options, RefreshRatesAndTheirButtons) {
    struct Row {
        int rate;
        int button;
    };
    for (Row r : {Row{1, 0}, Row{5, 1}, Row{10, 2}, Row{0, 3}}) {
        app.state.clockRefreshRate = r.rate;
        open();
        EXPECT_EQ(checkedRate(), r.button) << r.rate;
        app.state.clockRefreshRate = 99;
        page->applySettings();
        EXPECT_EQ(app.state.clockRefreshRate, r.rate);
    }
}

TEST_F(Options, UncheckingMonopolizeKeepsLogIncomingChecked) {
    app.state.monopolizeCommPort = true;
    app.state.logIncomingTransmissions = true;
    open();
    monopolize()->click();
    EXPECT_FALSE(ifOpt(0)->isEnabled());
    EXPECT_TRUE(ifOpt(0)->isChecked());
    page->applySettings();
    EXPECT_FALSE(app.state.monopolizeCommPort);
    EXPECT_TRUE(app.state.logIncomingTransmissions);
    monopolize()->click();
    EXPECT_TRUE(ifOpt(0)->isEnabled());
}

TEST_F(Options, ClockDisplayEnablesTheRefreshFrameAndKeepsItsChoice) {
    app.state.displayClock = true;
    app.state.clockRefreshRate = 5;
    open();
    ifOpt(2)->click();
    EXPECT_FALSE(refreshFrame()->isEnabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(rate(i)->isEnabled());
    EXPECT_EQ(checkedRate(), 1);
    ifOpt(2)->click();
    EXPECT_TRUE(refreshFrame()->isEnabled());
    EXPECT_TRUE(rate(3)->isEnabled());
}

struct InterfaceCase {
    int current;
    int chosen;
    bool warns;
};

TEST_F(Options, InterfaceRuleWarnsOnlyBetweenTheKinds) {
    for (InterfaceCase c :
         {InterfaceCase{CP290, CM11A, true}, InterfaceCase{CP290, CP10A, true},
          InterfaceCase{CM11A, CP290, true}, InterfaceCase{CP10A, CP290, true},
          InterfaceCase{CM11A, CP10A, false}, InterfaceCase{CP10A, CM11A, false}}) {
        ui.boxes.clear();
        window.tabs[0] = true;
        app.state.interfaceType = c.current;
        open();
        kind(c.chosen)->click();
        EXPECT_EQ(window.tabs[0], !c.warns) << c.current << " to " << c.chosen;
        ASSERT_EQ(ui.boxes.size(), c.warns ? 1u : 0u) << c.current << " to " << c.chosen;
        if (c.warns) {
            EXPECT_EQ(ui.boxes[0].text, "Warning: Any X-10 Commands that you've defined\r\n"
                                        "that are incompatible with the new interface type\r\n"
                                        "will be discarded if you proceed with this change.");
            EXPECT_EQ(ui.boxes[0].title, "Domira ~ WARNING");
            EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Exclamation);
            EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::Ok);
        }
        // Back to the current interface: the page is enabled again, without a message.
        kind(c.current)->click();
        EXPECT_TRUE(window.tabs[0]);
        EXPECT_EQ(ui.boxes.size(), c.warns ? 1u : 0u);
    }
}

TEST_F(Options, BackToTheCurrentInterfaceChangesNothingAtOk) {
    open();
    queueThree();
    kind(CM11A)->click();
    kind(CP290)->click();
    page->applySettings();
    EXPECT_EQ(app.state.interfaceType, CP290);
    EXPECT_TRUE(ops.calls.empty());
    EXPECT_EQ(queue().size(), 3u);
}

TEST_F(Options, PortChangeWithQueuedCommandsDropsThemAndResets) {
    open();
    queueThree();
    app.link.portError = errnum::PortNotOpen;
    app.link.monitoredHouseCode = 96;
    app.link.statusValue = 3;
    app.status.setPanel(2, "CP290 Clock: 14:03");
    port(2)->click();
    page->applySettings();
    EXPECT_EQ(app.state.commPort, 2);
    EXPECT_EQ(ops.calls, std::vector<std::string>{"close"});
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(app.status.panel(3), "CommPort:  2");
    EXPECT_EQ(app.status.panel(2), "CP290");
    EXPECT_EQ(app.link.portError, 0);
    EXPECT_EQ(app.link.monitoredHouseCode, -1);
    EXPECT_EQ(app.link.statusValue, -1);
}

TEST_F(Options, InterfaceChangeWithinTheKindClosesAndPurges) {
    app.state.interfaceType = CM11A;
    open();
    queueThree();
    kind(CP10A)->click();
    EXPECT_TRUE(window.tabs[0]);
    page->applySettings();
    EXPECT_EQ(app.state.interfaceType, CP10A);
    EXPECT_EQ(ops.calls, std::vector<std::string>{"close"});
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(app.status.panel(2), "CP10A");
}

TEST_F(Options, OtherSettingsNeitherCloseNorPurge) {
    app.state.displayClock = true;
    open();
    queueThree();
    const std::string portPanel = app.status.panel(3);
    rate(1)->click();
    monopolize()->click();
    ifOpt(1)->click();
    general(1)->click();
    general(2)->click();
    page->applySettings();
    EXPECT_EQ(app.state.clockRefreshRate, 5);
    EXPECT_TRUE(app.state.monopolizeCommPort);
    EXPECT_FALSE(app.state.logOutgoingTransmissions);
    EXPECT_TRUE(app.state.rightClickToConfigure);
    EXPECT_TRUE(app.state.showDescriptionOnly);
    EXPECT_TRUE(ops.calls.empty());
    EXPECT_EQ(queue().size(), 3u);
    EXPECT_EQ(app.status.panel(3), portPanel);
}

TEST_F(Options, ClockDisplaySwitch) {
    app.state.displayClock = false;
    open();
    ifOpt(2)->click();
    page->applySettings();
    EXPECT_EQ(queue(), std::vector<std::string>{"REFRESHCLOCK"});

    app.status.setPanel(2, "CP290 Clock: 14:03");
    ifOpt(2)->click();
    page->applySettings();
    EXPECT_EQ(app.status.panel(2), "CP290");
    EXPECT_EQ(queue(), std::vector<std::string>{"REFRESHCLOCK"});
}

TEST_F(Options, ClockSwitchedOnWithAPortChangeSurvivesThePurge) {
    app.state.displayClock = false;
    open();
    queueThree();
    port(3)->click();
    ifOpt(2)->click();
    page->applySettings();
    EXPECT_EQ(queue(), std::vector<std::string>{"REFRESHCLOCK"});
}

TEST_F(Options, PersistentPositionSwitchedOffMovesTheWindowHome) {
    app.state.persistentWindowPosition = true;
    open();
    page->applySettings();
    EXPECT_TRUE(window.moves.empty());
    general(0)->click();
    page->applySettings();
    EXPECT_FALSE(app.state.persistentWindowPosition);
    EXPECT_EQ(window.moves, (std::vector<std::pair<int, int>>{{2940, 2475}}));
    general(0)->click();
    page->applySettings();
    EXPECT_TRUE(app.state.persistentWindowPosition);
    EXPECT_EQ(window.moves.size(), 1u);
}

TEST_F(Options, RefreshRateWithoutAButtonSurvivesOk) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("domira-options-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    app.state.iniPath = (dir / "Domira.INI").string();
    std::ofstream(app.state.iniPath) << "[Domira]\r\nClockRefreshRate=2\r\nDisplayClock=True\r\n";
    ReadSettings(app.state, app.userCommands);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(app.state.clockRefreshRate, 2);

    open();
    EXPECT_EQ(checkedRate(), -1);
    page->applySettings();
    EXPECT_EQ(app.state.clockRefreshRate, 2);
    rate(0)->click();
    page->applySettings();
    EXPECT_EQ(app.state.clockRefreshRate, 1);
}

TEST_F(Options, SetupControlsUndoesEdits) {
    open();
    port(7)->click();
    kind(CM11A)->click();
    ASSERT_FALSE(window.tabs[0]);
    general(2)->click();
    page->showSettings();
    EXPECT_TRUE(port(1)->isChecked());
    EXPECT_TRUE(kind(CP290)->isChecked());
    EXPECT_FALSE(general(2)->isChecked());
    EXPECT_TRUE(window.tabs[0]);
    EXPECT_EQ(ui.boxes.size(), 1u); // the one warning of the click
}

TEST_F(Options, NoteIsBoldDarkRedAndBordered) {
    open();
    auto* note = find<QLabel>("lblNote");
    EXPECT_EQ(
        note->text(),
        "Note: updates to Options will not be effected until you click the 'OK' button below.");
    EXPECT_TRUE(note->font().bold());
    EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_NE(note->frameShape(), QFrame::NoFrame);
}

TEST_F(Options, LayoutFollowsTheDesignAndIsTidy) {
    app.state.monopolizeCommPort = true;
    open();
    page->show();
    if (page->logicalDpiY() == 96) {
        EXPECT_EQ(find<QGroupBox>("frmOptions1")->geometry(), QRect(9, 12, 235, 127));
        EXPECT_EQ(find<QGroupBox>("frmOptions2")->geometry(), QRect(258, 12, 235, 127));
        EXPECT_EQ(find<QGroupBox>("frmOptions3")->geometry(), QRect(9, 142, 235, 173));
        EXPECT_EQ(find<QGroupBox>("frmOptions5")->geometry(), QRect(258, 142, 235, 85));
        EXPECT_EQ(find<QLabel>("lblNote")->geometry(), QRect(258, 236, 235, 79));
        // What a frame holds keeps its design spacing, moved down to clear the frame's title.
        const int below1 = GroupBoxContents(find<QGroupBox>("frmOptions1")).top() - 14;
        const int below3 = GroupBoxContents(find<QGroupBox>("frmOptions3")).top() - 14;
        EXPECT_GE(below1, 0);
        EXPECT_EQ(refreshFrame()->geometry(), QRect(9, 80 + below3, 217, 85));
        EXPECT_EQ(port(5)->pos(), QPoint(54, 14 + below1));
        EXPECT_EQ(port(8)->pos(), QPoint(54, 94 + below1));
    }
    ExpectTidyLayout(page);
    if (const char* out = std::getenv("DOMIRA_PAGE_GRAB"))
        page->grab().save(QString::fromLocal8Bit(out) + "/options.png");
}

} // namespace
} // namespace domira::test
