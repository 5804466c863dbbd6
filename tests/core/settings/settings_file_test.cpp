#include "core/engine/domira.h"
#include "core/settings/settings_file.h"
#include "tests/support/app_world.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace domira {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

class SettingsFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    test::AppWorld w;
    Domira& app = w.app;
    State& s = w.app.state;

    void SetUp() override {
        s.defaultLeft = DesignLeft;
        s.defaultTop = DesignTop;
        SetDefaults(s, folder.dir());
    }
    void parse(const std::string& content) {
        WriteFile(s.iniPath, content);
        ReadSettings(app.state, app.userCommands);
    }
    // What a missing file gives.
    void expectMissingKeyValues() {
        EXPECT_EQ(s.commPort, 1);
        EXPECT_EQ(s.interval, 1500);
        EXPECT_EQ(s.waitTime, 15);
        EXPECT_EQ(s.interfaceType, CP290);
        EXPECT_EQ(s.clockRefreshRate, 0);
        EXPECT_FALSE(s.monopolizeCommPort);
        EXPECT_FALSE(s.logIncomingTransmissions);
        EXPECT_FALSE(s.logOutgoingTransmissions);
        EXPECT_FALSE(s.displayClock);
        EXPECT_FALSE(s.rightClickToConfigure);
        EXPECT_FALSE(s.persistentWindowPosition);
        EXPECT_FALSE(s.showDescriptionOnly);
        EXPECT_EQ(s.savedLeft, 2940);
        EXPECT_EQ(s.savedTop, 2475);
        EXPECT_TRUE(app.userCommands.lines.empty());
    }
};

TEST_F(SettingsFileTest, NoFileGivesTheMissingKeyValues) {
    ReadSettings(app.state, app.userCommands);
    expectMissingKeyValues();
}

using Field = std::function<long(const State&)>;
const Field commPort = [](const State& s) { return s.commPort; };
const Field interval = [](const State& s) { return s.interval; };
const Field waitTime = [](const State& s) { return s.waitTime; };
const Field interfaceType = [](const State& s) { return s.interfaceType; };
const Field refreshRate = [](const State& s) { return s.clockRefreshRate; };
const Field monopolize = [](const State& s) { return s.monopolizeCommPort; };
const Field displayClock = [](const State& s) { return s.displayClock; };
const Field logOutgoing = [](const State& s) { return s.logOutgoingTransmissions; };
const Field savedLeft = [](const State& s) { return s.savedLeft; };
const Field savedTop = [](const State& s) { return s.savedTop; };
const Field promptStart = [](const State& s) { return s.promptStart; };

struct ValueCase {
    const char* lines; // of the section [Domira]
    Field field;
    long expected;
};

TEST_F(SettingsFileTest, ValuesAreReadByTheirRules) {
    const std::vector<ValueCase> cases = {
        // booleans: TRUE or FALSE in any case, other text keeps the field, missing reads false
        {"MonopolizeCommPort=true", monopolize, true},
        {"MonopolizeCommPort=yes", monopolize, false},
        {"MonopolizeCommPort=", monopolize, false},
        {"DisplayClock=", displayClock, true},
        {"DisplayClock=maybe", displayClock, true},
        {"DisplayClock=fAlSe", displayClock, false},
        {"DisplayClock= TRUE ", displayClock, true},
        {"", displayClock, false},
        {"", logOutgoing, false},
        // prompt starts are on unless the file says FALSE
        {"", promptStart, true},
        {"PromptStart=False", promptStart, false},
        {"PromptStart=no", promptStart, true},
        // the interface name exactly
        {"Interface=cm11a", interfaceType, CP290},
        {"Interface=CM11A", interfaceType, CM11A},
        {"Interface=CP10A", interfaceType, CP10A},
        {"Interface=CP290", interfaceType, CP290},
        {"Interface=", interfaceType, CP290},
        {"Interface=CM11A/CM10A", interfaceType, CP290},
        // integers: leading number, sign, text without number 0, range
        {"Interval=120000", interval, 120000},
        {"Interval=120001", interval, 1500},
        {"Interval=0", interval, 1500},
        {"Interval=500 ms", interval, 500},
        {"Interval=+500", interval, 500},
        {"Interval=-500", interval, 1500},
        {"Interval=fast", interval, 1500},
        {"Interval=99999999999999999999999", interval, 1500},
        {"Interval=4294968796", interval, 1500},
        {"WaitTime=119", waitTime, 119},
        {"WaitTime=120", waitTime, 15},
        {"WaitTime=1", waitTime, 1},
        {"CommPort=9", commPort, 1},
        {"CommPort=0", commPort, 1},
        {"CommPort=8", commPort, 8},
        {"CommPort=3.7", commPort, 3},
        {"CommPort=0x3", commPort, 1},
        {"ClockRefreshRate=2", refreshRate, 2},
        {"ClockRefreshRate=32767", refreshRate, 32767},
        {"ClockRefreshRate=32768", refreshRate, 0},
        {"ClockRefreshRate=-1", refreshRate, 0},
        // the saved position, with the designed one for a missing key
        {"Left=0", savedLeft, 0},
        {"Left=-200", savedLeft, 0},
        {"Left=32768", savedLeft, 0},
        {"Left=abc", savedLeft, 0},
        {"Left=1", savedLeft, 1},
        {"", savedLeft, 2940},
        {"", savedTop, 2475},
        {"Left=", savedLeft, 2940}, // present but empty reads as missing
        {"Top=", savedTop, 2475},
        {"Top=1300", savedTop, 1300},
        // names without regard to case, the first of two keys
        {"commport=4", commPort, 4},
        {"CommPort=3\nCommPort=5", commPort, 3},
    };
    for (const auto& c : cases) {
        test::AppWorld fresh;
        State& st = fresh.app.state;
        st.defaultLeft = DesignLeft;
        st.defaultTop = DesignTop;
        SetDefaults(st, folder.dir());
        WriteFile(st.iniPath, std::string("[Domira]\n") + c.lines + "\n");
        ReadSettings(fresh.app.state, fresh.app.userCommands);
        EXPECT_EQ(c.field(st), c.expected) << c.lines;
    }
}

TEST_F(SettingsFileTest, CommandsCloseTheirGaps) {
    parse("[USER X-10 COMMANDS]\n"
          "Command3=Hall~B~ 3~DIM~8\n"
          "Command1=\n"
          "Command7=  ~C~~All Units OFF  \n"
          "Command65=never read\n"
          "Command0=never read\n"
          "Command07=never read\n");
    EXPECT_EQ(app.userCommands.lines,
              (std::vector<std::string>{"Hall~B~ 3~DIM~8", "~C~~All Units OFF"}));
}

TEST_F(SettingsFileTest, CommandsSeeAtMost254Characters) {
    std::string line = "Long~A~ 1~ON~" + std::string(400, '9');
    parse("[user x-10 commands]\ncommand1=" + line + "\n");
    ASSERT_EQ(app.userCommands.lines.size(), 1u);
    EXPECT_EQ(app.userCommands.lines[0], line.substr(0, 254));
}

TEST_F(SettingsFileTest, ADuplicateSectionIsNotRead) {
    parse("[Domira]\nCommPort=3\n[Domira]\nCommPort=5\nWaitTime=20\n");
    EXPECT_EQ(s.commPort, 3);
    EXPECT_EQ(s.waitTime, 15);
}

TEST_F(SettingsFileTest, BadFilesGiveTheMissingKeyValues) {
    std::string garbage;
    uint32_t x = 7;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1664525u + 1013904223u;
        garbage += static_cast<char>(x >> 24);
    }
    const std::vector<std::string> files = {
        garbage,
        std::string(4096, '\0'),
        std::string(1 << 20, 'A'),
        "",
        "\r\r\r\n\n",
        "[Domira]",
        std::string("[Dom\0ira]\nCommPort=5\n", 21),
    };
    for (const auto& content : files) {
        test::AppWorld fresh;
        State& st = fresh.app.state;
        st.defaultLeft = DesignLeft;
        st.defaultTop = DesignTop;
        SetDefaults(st, folder.dir());
        WriteFile(st.iniPath, content);
        ReadSettings(fresh.app.state, fresh.app.userCommands);
        EXPECT_EQ(st.commPort, 1);
        EXPECT_EQ(st.interval, 1500);
        EXPECT_FALSE(st.displayClock);
        EXPECT_EQ(st.savedLeft, 2940);
        EXPECT_TRUE(fresh.app.userCommands.lines.empty());
    }
}

// A FIFO under the settings file's name once held the start for ever; it reads as an unreadable
// file now, and the exit leaves it as it is.
TEST_F(SettingsFileTest, AFifoIsReadAsAnUnreadableFileAndLeftAlone) {
    ASSERT_EQ(::mkfifo(s.iniPath.c_str(), 0644), 0);
    ReadSettings(app.state, app.userCommands);
    expectMissingKeyValues();
    SaveSettings(app.state, app.userCommands);
    struct stat st {};
    ASSERT_EQ(::lstat(s.iniPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Old Mac editors end lines with CR alone: every setting and command is still read, and a save
// adds no second section.
TEST_F(SettingsFileTest, CrOnlyLineEndsAreLinesToo) {
    const std::string content = "[Domira]\rInterface=CM11A\rCommPort=3\r[USER X-10 COMMANDS]\r"
                                "Command1=Hall lamp|A,1,ON\r";
    parse(content);
    EXPECT_EQ(s.interfaceType, CM11A);
    EXPECT_EQ(s.commPort, 3);
    ASSERT_EQ(app.userCommands.lines.size(), 1u);
    SaveSettings(app.state, app.userCommands);
    const std::string saved = ReadFile(s.iniPath);
    EXPECT_EQ(saved.find("[Domira]"), saved.rfind("[Domira]")) << saved;
    EXPECT_EQ(saved.find('\n'), std::string::npos) << "a CR file got LF lines";
}

// What a save cut short by a kill left beside the file goes at the next start.
TEST_F(SettingsFileTest, StartRemovesTemporariesOfAKilledSave) {
    const std::string stale = folder.file(".Domira.INI.1234abcd.tmp");
    WriteFile(stale, "half a file");
    ReadSettings(app.state, app.userCommands);
    EXPECT_EQ(folder.listing(), "");
}

TEST_F(SettingsFileTest, BadLinesDoNotHideGoodOnes) {
    parse(std::string(1 << 20, '#') + "\n[Domira]\r\nCommPort=3" + std::string("\0junk", 5) +
          "\r\n" + std::string(1 << 20, 'x') + "\nWaitTime=30\n[USER X-10 COMMANDS]\nCommand1=" +
          std::string(1 << 20, 'c') + "\nCommand2=Lamp~A~ 1~ON");
    EXPECT_EQ(s.commPort, 3);
    EXPECT_EQ(s.waitTime, 30);
    ASSERT_EQ(app.userCommands.lines.size(), 2u);
    EXPECT_EQ(app.userCommands.lines[0], std::string(254, 'c'));
    EXPECT_EQ(app.userCommands.lines[1], "Lamp~A~ 1~ON");
}

std::string EmptyCommands(int from, const char* eol) {
    std::string keys;
    for (int n = from; n <= 64; ++n)
        keys += "Command" + std::to_string(n) + "=" + eol;
    return keys;
}

TEST_F(SettingsFileTest, ANewFileListsTheKeysInTheOrderWritten) {
    ReadSettings(app.state, app.userCommands);
    s.commPort = 2;
    s.interfaceType = CP10A;
    s.displayClock = true;
    s.clockRefreshRate = 10;
    app.userCommands.lines = {"Hall~B~ 3~DIM~8", "~C~~All Units OFF"};
    app.state.windowLeft = 1000;
    app.state.windowTop = -200;
    SaveSettings(app.state, app.userCommands);
    EXPECT_EQ(ReadFile(s.iniPath), "[Domira]\n"
                                   "CommPort=2\n"
                                   "MonopolizeCommPort=False\n"
                                   "Interface=CP10A\n"
                                   "LogIncomingTransmissions=False\n"
                                   "LogOutgoingTransmissions=False\n"
                                   "DisplayClock=True\n"
                                   "ClockRefreshRate=10\n"
                                   "RightClickToConfigure=False\n"
                                   "PersistentWindowPosition=False\n"
                                   "ShowDescriptionOnly=False\n"
                                   "Left=1000\n"
                                   "Top=-200\n"
                                   "[USER X-10 COMMANDS]\n"
                                   "Command1=Hall~B~ 3~DIM~8\n"
                                   "Command2=~C~~All Units OFF\n" +
                                       EmptyCommands(3, "\n"));
}

TEST_F(SettingsFileTest, AHandWrittenFileKeepsEveryByteButTheChangedValues) {
    const std::string before = "; Domira settings, edited by hand\r\n"
                               "\r\n"
                               "[domira]\r\n"
                               "Interval = 500\r\n"
                               "WaitTime=30 ; seconds\r\n"
                               "CommPort = 2\r\n"
                               "Interface=CM11A\r\n"
                               "MonopolizeCommPort=True\r\n"
                               "LogIncomingTransmissions=False\r\n"
                               "LogOutgoingTransmissions=True\r\n"
                               "DisplayClock=True\r\n"
                               "ClockRefreshRate=5\r\n"
                               "FavouriteColour=green\r\n"
                               "Left=1200\r\n"
                               "Top=900\r\n"
                               "\r\n"
                               "[Ports]\r\n"
                               "COM1=/dev/pts/3\r\n"
                               "COM2 = /dev/ttyUSB0\r\n"
                               "\r\n"
                               "[USER X-10 COMMANDS]\r\n"
                               "Command1=Hall~B~ 3~DIM~8\r\n"
                               "Command2=Lamp~A~ 1~ON\r\n"
                               "Command3=~C~~All Units OFF\r\n"
                               "; more to come\r\n"
                               "\r\n"
                               "[Notes]\r\n"
                               "anything = at all\r\n";
    parse(before);
    ASSERT_EQ(s.interval, 500);
    ASSERT_EQ(s.waitTime, 30);
    ASSERT_EQ(app.userCommands.lines.size(), 3u);
    s.commPort = 4;
    app.userCommands.lines.erase(app.userCommands.lines.begin() + 1);
    app.state.windowLeft = 1200;
    app.state.windowTop = 900;
    SaveSettings(app.state, app.userCommands);
    const std::string after = "; Domira settings, edited by hand\r\n"
                              "\r\n"
                              "[domira]\r\n"
                              "Interval = 500\r\n"
                              "WaitTime=30 ; seconds\r\n"
                              "CommPort = 4\r\n"
                              "Interface=CM11A\r\n"
                              "MonopolizeCommPort=True\r\n"
                              "LogIncomingTransmissions=False\r\n"
                              "LogOutgoingTransmissions=True\r\n"
                              "DisplayClock=True\r\n"
                              "ClockRefreshRate=5\r\n"
                              "FavouriteColour=green\r\n"
                              "Left=1200\r\n"
                              "Top=900\r\n"
                              "RightClickToConfigure=False\r\n"
                              "PersistentWindowPosition=False\r\n"
                              "ShowDescriptionOnly=False\r\n"
                              "\r\n"
                              "[Ports]\r\n"
                              "COM1=/dev/pts/3\r\n"
                              "COM2 = /dev/ttyUSB0\r\n"
                              "\r\n"
                              "[USER X-10 COMMANDS]\r\n"
                              "Command1=Hall~B~ 3~DIM~8\r\n"
                              "Command2=~C~~All Units OFF\r\n"
                              "Command3=\r\n"
                              "; more to come\r\n" +
                              EmptyCommands(4, "\r\n") +
                              "\r\n"
                              "[Notes]\r\n"
                              "anything = at all\r\n";
    EXPECT_EQ(ReadFile(s.iniPath), after);
}

TEST_F(SettingsFileTest, SettingsAndCommandsSurviveARestart) {
    ReadSettings(app.state, app.userCommands);
    s.commPort = 5;
    s.interfaceType = CM11A;
    s.monopolizeCommPort = true;
    s.logIncomingTransmissions = true;
    s.logOutgoingTransmissions = true;
    s.displayClock = true;
    s.clockRefreshRate = 2;
    s.rightClickToConfigure = true;
    s.persistentWindowPosition = true;
    s.showDescriptionOnly = true;
    app.state.windowLeft = 3000;
    app.state.windowTop = 2000;
    app.userCommands.lines = {"Hall~B~ 3~DIM~8", "~C~~All Lights OFF", "Desk~D~ 16~BRIGHTEN~23"};
    SaveSettings(app.state, app.userCommands);

    test::AppWorld next;
    State& t = next.app.state;
    SetDefaults(t, folder.dir());
    ReadSettings(next.app.state, next.app.userCommands);
    EXPECT_EQ(t.commPort, 5);
    EXPECT_EQ(t.interfaceType, CM11A);
    EXPECT_TRUE(t.monopolizeCommPort && t.logIncomingTransmissions && t.logOutgoingTransmissions &&
                t.displayClock && t.rightClickToConfigure && t.persistentWindowPosition &&
                t.showDescriptionOnly);
    EXPECT_EQ(t.clockRefreshRate, 2);
    EXPECT_EQ(t.savedLeft, 3000);
    EXPECT_EQ(t.savedTop, 2000);
    EXPECT_EQ(next.app.userCommands.lines, app.userCommands.lines);
}

TEST_F(SettingsFileTest, DeletedCommandsLeaveEmptyKeys) {
    parse("[USER X-10 COMMANDS]\nCommand1=Lamp~A~ 1~ON\nCommand2=Lamp~A~ 1~OFF\n");
    app.userCommands.lines.clear();
    SaveSettings(app.state, app.userCommands);
    const std::string text = ReadFile(s.iniPath);
    EXPECT_NE(text.find("[USER X-10 COMMANDS]\nCommand1=\nCommand2=\n" + EmptyCommands(3, "\n")),
              std::string::npos);
    test::AppWorld next;
    SetDefaults(next.app.state, folder.dir());
    ReadSettings(next.app.state, next.app.userCommands);
    EXPECT_TRUE(next.app.userCommands.lines.empty());
}

TEST_F(SettingsFileTest, OnlyTheFirst64LinesAreStored) {
    for (int i = 1; i <= 70; ++i)
        app.userCommands.lines.push_back("Line " + std::to_string(i) + "~A~ 1~ON");
    SaveSettings(app.state, app.userCommands);
    test::AppWorld next;
    SetDefaults(next.app.state, folder.dir());
    ReadSettings(next.app.state, next.app.userCommands);
    ASSERT_EQ(next.app.userCommands.lines.size(), 64u);
    EXPECT_EQ(next.app.userCommands.lines.back(), "Line 64~A~ 1~ON");
    EXPECT_EQ(ReadFile(s.iniPath).find("Command65"), std::string::npos);
}

TEST_F(SettingsFileTest, IntervalWaitTimeAndPromptStartAreNeverWritten) {
    parse("[Domira]\nInterval=500\n");
    s.interval = 900;
    s.waitTime = 40;
    s.promptStart = false;
    SaveSettings(app.state, app.userCommands);
    SaveSettings(app.state, app.userCommands);
    const std::string text = ReadFile(s.iniPath);
    EXPECT_EQ(text.rfind("[Domira]\nInterval=500\nCommPort=1\n", 0), 0u) << text;
    EXPECT_EQ(text.find("WaitTime"), std::string::npos);
    EXPECT_EQ(text.find("PromptStart"), std::string::npos);
}

TEST_F(SettingsFileTest, WhatWasEditedByHandDuringTheRunIsKept) {
    parse("[Domira]\nCommPort=2\n");
    WriteFile(s.iniPath, "[Domira]\nCommPort=2\nInterval=700\n[Ports]\nCOM2=/dev/pts/4\n");
    SaveSettings(app.state, app.userCommands);
    const std::string text = ReadFile(s.iniPath);
    EXPECT_NE(text.find("Interval=700\n"), std::string::npos);
    EXPECT_NE(text.find("[Ports]\nCOM2=/dev/pts/4\n"), std::string::npos);
}

TEST_F(SettingsFileTest, AFailedSaveIsSilentAndLosesNothing) {
    const std::string before = "[Domira]\nCommPort=2\n[Ports]\nCOM2=/dev/pts/4\n";
    parse(before);
    ::chmod(s.iniPath.c_str(), 0444);
    s.commPort = 6;
    SaveSettings(app.state, app.userCommands);
    EXPECT_EQ(ReadFile(s.iniPath), before);

    s.iniPath = folder.file("no/such/folder/Domira.INI");
    SaveSettings(app.state, app.userCommands);
    EXPECT_TRUE(w.ui.boxes.empty());
    EXPECT_EQ(folder.listing(), "Domira.INI ");
}

} // namespace
} // namespace domira
