#include "core/commands/user_commands.h"

#include "core/engine/domira.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
#include "platform/fake/unused_serial.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace domira {
namespace {

using Lines = std::vector<std::string>;

class UserCommandsTest : public ::testing::Test {
protected:
    fake::FakeWorld world;
    fake::UnusedSerial serial;
    fake::FakeUi ui;
    LinkTable links{linkname::Serial, serial};
    Platform platform{world, world, world, links, ui, world};
    Domira app{platform};

    Lines queued() const {
        Lines lines;
        for (size_t i = 0; i < app.commandQueue.size(); ++i)
            lines.push_back(app.commandQueue.at(i).text);
        return lines;
    }
    void expectPlaceholderBox() {
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "This is a placeholder menu entry, please CONFIGURE.");
        EXPECT_EQ(ui.boxes[0].title, "Domira ~ INFORMATION");
        EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Information);
    }
    void expectWarning(const std::string& rc) {
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "Command could not be processed, rc = " + rc);
        EXPECT_EQ(ui.boxes[0].title, "Domira ~ INFORMATION");
        EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::Ok);
    }
};

struct CaptionCase {
    Lines list;
    bool descriptionOnly;
    Lines captions;
};

TEST_F(UserCommandsTest, TrayCaptionsFollowTheList) {
    const std::vector<CaptionCase> cases = {
        {{}, false, {"Your Command Here"}},
        {{}, true, {"Your Command Here"}},
        {{"Hall~B~ 3~DIM~8", "~C~~All Units OFF"}, false, {"Hall~B~ 3~DIM~8", "~C~~All Units OFF"}},
        {{"Hall~B~ 3~DIM~8", "~C~~All Units OFF", "A1 ON"},
         true,
         {"Hall", "No Description", "A1 ON"}},
        {{"Your Command Here~A~ 1~ON"}, true, {"Your Command Here"}},
    };
    int rebuilds = 0;
    for (const auto& c : cases) {
        app.userCommands.trayCaptions = {"stale", "stale", "stale", "stale"};
        app.userCommands.lines = c.list;
        app.state.showDescriptionOnly = c.descriptionOnly;
        RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
        EXPECT_EQ(app.userCommands.trayCaptions, c.captions);
        EXPECT_EQ(ui.trayRebuilds, ++rebuilds);
    }
}

TEST_F(UserCommandsTest, EveryLineIsAnEntryAlsoPast64) {
    for (int i = 0; i < 70; ++i)
        app.userCommands.lines.push_back("L" + std::to_string(i) + "~A~ 1~ON");
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    EXPECT_EQ(app.userCommands.trayCaptions.size(), 70u);
    UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, 69);
    EXPECT_EQ(queued(), Lines{"L69~A~ 1~ON"});
}

TEST_F(UserCommandsTest, ThePlaceholderQueuesNothing) {
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, 0);
    expectPlaceholderBox();
    EXPECT_TRUE(app.commandQueue.empty());
}

TEST_F(UserCommandsTest, ADescriptionThatReadsLikeThePlaceholderActsAsOne) {
    app.userCommands.lines = {"Your Command Here~A~ 1~ON"};
    app.state.showDescriptionOnly = true;
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, 0);
    expectPlaceholderBox();
    EXPECT_TRUE(app.commandQueue.empty());
}

TEST_F(UserCommandsTest, AClickQueuesItsLineUnchanged) {
    app.userCommands.lines = {"Hall~B~ 3~DIM~8", "~C~~All Units OFF"};
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, 1);
    UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, 0);
    UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, 1);
    EXPECT_EQ(queued(), (Lines{"~C~~All Units OFF", "Hall~B~ 3~DIM~8", "~C~~All Units OFF"}));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(UserCommandsTest, WhileTheWindowShowsTheBackupListIsUsed) {
    app.userCommands.lines = {"Hall~B~ 3~DIM~8", "Lamp~A~ 1~ON"};
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    app.userCommands.linesBeforeEdit = app.userCommands.lines;
    ui.visible = true;
    app.userCommands.lines = {"Edited~A~ 2~OFF"}; // the builder's work in progress
    UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, 1);
    EXPECT_EQ(queued(), Lines{"Lamp~A~ 1~ON"});
    ui.visible = false;
    UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, 0);
    EXPECT_EQ(queued(), (Lines{"Lamp~A~ 1~ON", "Edited~A~ 2~OFF"}));
}

TEST_F(UserCommandsTest, AnEntryWithoutALineIsReportedAndQueuesNothing) {
    app.userCommands.lines = {"Hall~B~ 3~DIM~8", "Lamp~A~ 1~ON"};
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    for (int index : {2, -1}) {
        ui.boxes.clear();
        UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, index);
        expectWarning(" 9");
    }
    // The list shrank under the menu (the interface directive can do that while the window shows).
    ui.visible = true;
    app.userCommands.linesBeforeEdit = {"Hall~B~ 3~DIM~8"};
    ui.boxes.clear();
    UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, 1);
    expectWarning(" 9");
    EXPECT_TRUE(app.commandQueue.empty());
}

TEST_F(UserCommandsTest, AFullQueueIsReportedAndKeptAsItWas) {
    app.userCommands.lines = {"Lamp~A~ 1~ON"};
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    while (!app.commandQueue.full())
        app.commandQueue.append("REFRESHCLOCK");
    UserCommandClick(app.userCommands, app.commandQueue, app.platform.ui, 0);
    expectWarning(" 7");
    EXPECT_EQ(app.commandQueue.size(), CommandQueue::Capacity);
    EXPECT_EQ(app.commandQueue.back().text, "REFRESHCLOCK");
}

struct ScrubCase {
    const char* what;
    int interfaceType;
    Lines before, after;
};

TEST_F(UserCommandsTest, ScrubFitsTheListToTheInterface) {
    const std::vector<ScrubCase> cases = {
        {"to a CP290",
         CP290,
         {"Hall~B~ 3~DIM~23", "Desk~A~ 2~DIM~12", "Up~A~ 1~BRIGHTEN~5", "Ask~A~ 1~Status Request",
          "~C~~All Lights OFF", "~D~~All Lights OFF~7", "X~A~ 4~X-Light ON~3", "F~A~ 5~Fade OFF",
          "On~A~ 1~ON", "Off~A~ 1~OFF", "~E~~All Lights ON", "~F~~All Units OFF"},
         {"Hall~B~ 3~DIM~16", "Desk~A~ 2~DIM~12", "~C~~All Lights OFF~1", "~D~~All Lights OFF~1",
          "X~A~ 4~X-Light ON~3", "F~A~ 5~Fade OFF", "On~A~ 1~ON", "Off~A~ 1~OFF",
          "~E~~All Lights ON", "~F~~All Units OFF"}},
        {"to a CM11A",
         CM11A,
         {"X~A~ 4~X-Light ON~3", "F~A~ 5~Fade OFF", "~D~~All Lights OFF~1", "Hall~B~ 3~DIM~23",
          "Up~A~ 1~BRIGHTEN~5", "Ask~A~ 1~Status Request", "On~A~ 1~ON"},
         {"~D~~All Lights OFF", "Hall~B~ 3~DIM~23", "Up~A~ 1~BRIGHTEN~5", "Ask~A~ 1~Status Request",
          "On~A~ 1~ON"}},
        {"to a CP10A",
         CP10A,
         {"X~A~ 4~X-Light ON~3", "~D~~All Lights OFF~1", "Up~A~ 1~BRIGHTEN~5"},
         {"~D~~All Lights OFF", "Up~A~ 1~BRIGHTEN~5"}},
        {"three removals in a row",
         CP290,
         {"a~A~ 1~BRIGHTEN~5", "b~A~ 2~Status Request", "c~A~ 3~brighten~2", "d~A~ 4~ON",
          "e~A~ 1~BRIGHTEN~5"},
         {"d~A~ 4~ON"}},
        {"everything removed",
         CM11A,
         {"a~A~ 1~Fade OFF", "b~A~ 2~X-Light ON~2", "c~A~ 3~fade off"},
         {}},
        {"a rewrite drops a sixth field",
         CP290,
         {"x~A~ 1~DIM~20~six", "y~A~ 1~DIM~8~six", "~B~~All Lights OFF~3~six", "z~A~ 1~ON~~six"},
         {"x~A~ 1~DIM~16", "y~A~ 1~DIM~8~six", "~B~~All Lights OFF~1", "z~A~ 1~ON~~six"}},
        {"any letter case, kept",
         CP290,
         {"x~A~ 1~dim~20", "~B~~all lights off", "u~A~ 1~Brighten~3"},
         {"x~A~ 1~dim~16", "~B~~all lights off~1"}},
        {"letter case kept for a CM11A", CM11A, {"~B~~aLL LiGHTS oFF~4"}, {"~B~~aLL LiGHTS oFF"}},
        {"numeric value of the level",
         CP290,
         {"a~A~ 1~DIM~16.5", "b~A~ 1~DIM~ 17", "c~A~ 1~DIM~abc", "d~A~ 1~DIM~16", "e~A~ 1~DIM"},
         {"a~A~ 1~DIM~16", "b~A~ 1~DIM~16", "c~A~ 1~DIM~abc", "d~A~ 1~DIM~16", "e~A~ 1~DIM"}},
        {"other text is kept",
         CP290,
         {"j~A~ 1~JUMP~3", "", "no tilde at all"},
         {"j~A~ 1~JUMP~3", "", "no tilde at all"}},
        {"an unknown interface changes nothing",
         7,
         {"a~A~ 1~BRIGHTEN~5", "x~A~ 1~X-Light ON~3", "~B~~All Lights OFF~3~six"},
         {"a~A~ 1~BRIGHTEN~5", "x~A~ 1~X-Light ON~3", "~B~~All Lights OFF~3~six"}},
    };
    for (const auto& c : cases) {
        app.state.interfaceType = c.interfaceType;
        app.userCommands.lines = c.before;
        DropIncompatibleUserCommands(app.userCommands, app.state.interfaceType);
        EXPECT_EQ(app.userCommands.lines, c.after) << c.what;
    }
    EXPECT_EQ(ui.trayRebuilds, 0);
}

TEST_F(UserCommandsTest, ScrubThereAndBack) {
    app.userCommands.lines = {"Hall~B~ 3~DIM~23", "Up~A~ 1~BRIGHTEN~5", "~C~~All Lights OFF",
                              "X~A~ 4~X-Light ON~3"};
    app.state.interfaceType = CP290;
    DropIncompatibleUserCommands(app.userCommands, app.state.interfaceType);
    app.state.interfaceType = CM11A;
    DropIncompatibleUserCommands(app.userCommands, app.state.interfaceType);
    EXPECT_EQ(app.userCommands.lines, (Lines{"Hall~B~ 3~DIM~16", "~C~~All Lights OFF"}));
}

} // namespace
} // namespace domira
