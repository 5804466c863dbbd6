#include "core/modules/module_state.h"
#include "core/modules/state_file.h"
#include "platform/fake/fake_world.h"
#include "tests/support/driver_access.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace domira {
namespace {

using test::ReadFile;
using test::WriteFile;

struct StateWorld {
    test::TempFolder folder;
    fake::FakeWorld world;
    ModuleTable table{world};
    std::vector<std::string> problems;
    std::string path = StateFilePath(folder.file("Domira.INI"));
    std::unique_ptr<ModuleStateFile> file;

    StateWorld() { start(); }

    // A run of the program: a fresh table that reads the file.
    void start() {
        file.reset();
        file = std::make_unique<ModuleStateFile>(
            table, world, path, [this](const std::string& p) { problems.push_back(p); });
    }

    void send(int house, int unit, int cmd, int level = -1) {
        test::CommandPerformed(table, 1, house, unit, cmd, level);
    }
};

TEST(StateFile, LivesBesideTheSettingsFile) {
    EXPECT_EQ(StateFilePath("/home/u/.config/Domira/Domira.INI"),
              "/home/u/.config/Domira/Domira.state");
    EXPECT_EQ(StateFilePath("Domira.INI"), "Domira.state");
}

TEST(StateFile, SavedAMomentAfterChangesAndRestoredAtStart) {
    StateWorld w;
    w.file->load();
    w.send(0, 0, x10::On);
    w.send(0, 0, x10::Dim, 11);
    w.send(2, 15, x10::Off);
    EXPECT_TRUE(w.file->saveScheduled());
    w.world.advance(StateSaveDelayMs - 1);
    EXPECT_FALSE(std::filesystem::exists(w.path));
    w.world.advance(1);
    EXPECT_EQ(ReadFile(w.path), "Domira.state 2\nA1 on 105 105\nC16 off 0 -\n");
    EXPECT_FALSE(w.file->saveScheduled());

    fake::FakeWorld later;
    ModuleTable table(later);
    ModuleStateFile file(table, later, w.path, nullptr);
    file.load();
    ASSERT_NE(table.find(0, 0), nullptr);
    EXPECT_EQ(table.find(0, 0)->state, PowerState::On);
    EXPECT_EQ(table.find(0, 0)->level, 105);
    EXPECT_EQ(table.find(0, 0)->source, ChangeSource::Restored);
    EXPECT_EQ(table.find(2, 15)->state, PowerState::Off);
    EXPECT_FALSE(file.saveScheduled()); // restoring is no change to save
    EXPECT_TRUE(w.problems.empty());
}

// The schedule's entries switched off ride along: saved a moment after the switch, read back
// with their blanks inside the name, and gone from the file once switched on again.
TEST(StateFile, KeepsTheScheduleEntriesSwitchedOff) {
    StateWorld w;
    w.file->load();
    w.send(0, 0, x10::On);
    w.file->setEntriesOff({"Porch light", "Kettle"});
    EXPECT_TRUE(w.file->saveScheduled());
    w.world.advance(StateSaveDelayMs);
    EXPECT_EQ(ReadFile(w.path),
              "Domira.state 2\nA1 on 210 210\nschedule off Porch light\nschedule off Kettle\n");
    w.start();
    w.file->load();
    EXPECT_EQ(w.file->entriesOff(), (std::vector<std::string>{"Porch light", "Kettle"}));
    EXPECT_FALSE(w.file->saveScheduled());
    w.file->setEntriesOff({"Kettle"});
    w.world.advance(StateSaveDelayMs);
    EXPECT_EQ(ReadFile(w.path), "Domira.state 2\nA1 on 210 210\nschedule off Kettle\n");
    std::vector<SavedModuleState> states;
    std::vector<std::string> off;
    std::string problem;
    ASSERT_TRUE(ParseStateFile("Domira.state 2\nschedule off  Late  one \r\nB2 off - -\n", states,
                               problem, &off))
        << problem;
    EXPECT_EQ(off, std::vector<std::string>{"Late  one"});
    EXPECT_EQ(states.size(), 1u);
    EXPECT_FALSE(ParseStateFile("Domira.state 2\nschedule off\n", states, problem, &off));
    EXPECT_TRUE(w.problems.empty());
}

TEST(StateFile, FlushAtExitSavesWhatChangedAndNothingElse) {
    StateWorld w;
    w.file->load();
    w.file->flush();
    EXPECT_FALSE(std::filesystem::exists(w.path)); // nothing known, no file
    w.send(0, 0, x10::On);
    w.file->flush();
    EXPECT_EQ(ReadFile(w.path), "Domira.state 2\nA1 on 210 210\n");
    // An unchanged table does not touch the file that holds it...
    auto written = std::filesystem::last_write_time(w.path);
    w.file->flush();
    EXPECT_EQ(std::filesystem::last_write_time(w.path), written);
    // ...but one replaced or removed while the program ran gets what the program knows again,
    // or the next start would lose every state.
    for (bool removed : {false, true}) {
        if (removed)
            std::filesystem::remove(w.path);
        else
            WriteFile(w.path, "Domira.state 2\n");
        w.file->flush();
        EXPECT_EQ(ReadFile(w.path), "Domira.state 2\nA1 on 210 210\n") << removed;
    }
}

TEST(StateFile, ATemporaryLeftByAKilledSaveIsRemovedAtStart) {
    StateWorld w;
    const std::string stale = w.folder.file(".Domira.state.0badf00d.tmp");
    WriteFile(stale, "Domira.state 2\nA1 on 210 210\n");
    w.file->load();
    EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST(StateFile, AHandEditedFileIsNotRewrittenWithoutAChange) {
    StateWorld w;
    const std::string edited = "Domira.state 1\n\n  a1   on 100 100\n";
    WriteFile(w.path, edited);
    w.file->load();
    w.file->flush();
    EXPECT_EQ(ReadFile(w.path), edited);
    EXPECT_TRUE(w.problems.empty());
}

TEST(StateFile, NeverWrittenBeforeItWasRead) {
    StateWorld w;
    WriteFile(w.path, "Domira.state 1\nA1 on 100 100\n");
    w.send(0, 1, x10::On);
    w.file->flush();
    EXPECT_EQ(ReadFile(w.path), "Domira.state 1\nA1 on 100 100\n");
}

TEST(StateFile, RemovesItsOwnStaleTemporariesWhenItSaves) {
    StateWorld w;
    const std::string stale = w.folder.file(".Domira.state.0badf00d.tmp");
    const std::string other = w.folder.file(".Domira.INI.0badf00d.tmp");
    const std::string notOurs = w.folder.file(".Domira.state.notours.tmp");
    for (const auto& p : {stale, other, notOurs})
        WriteFile(p, "x");
    w.file->load();
    w.send(0, 0, x10::On);
    w.file->flush();
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(notOurs));
}

TEST(StateFile, SaveFailureIsToldOnceAndTriedAgain) {
    StateWorld w;
    const std::string folder = w.folder.file("gone");
    std::filesystem::create_directory(folder);
    w.path = folder + "/Domira.state";
    w.start();
    w.file->load();
    std::filesystem::remove(folder);
    w.send(0, 0, x10::On);
    w.file->flush();
    w.send(0, 0, x10::Off);
    w.file->flush();
    ASSERT_EQ(w.problems.size(), 1u);
    EXPECT_TRUE(w.problems[0].starts_with("Module state not saved: cannot create a file in "))
        << w.problems[0];
    std::filesystem::create_directory(folder);
    w.send(0, 0, x10::On);
    w.world.advance(StateSaveDelayMs);
    EXPECT_EQ(ReadFile(w.path), "Domira.state 2\nA1 on 210 210\n");
}

struct DamagedCase {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* why;
};

TEST(StateFile, DamagedStartsEmptySaysSoOnceAndIsReplacedAtTheNextSave) {
    const std::vector<DamagedCase> cases = {
        {"garbage",
         [](const std::string& p) {
             WriteFile(p, std::string("\x7f"
                                      "ELF\0\1\2",
                                      7));
         },
         "it does not begin with \"Domira.state 2\""},
        {"empty", [](const std::string& p) { WriteFile(p, ""); }, "it is empty"},
        {"a bad line among good ones",
         [](const std::string& p) { WriteFile(p, "Domira.state 1\nA1 on 100 100\nA2 on 101 -\n"); },
         "line 3 is damaged"},
        {"a state word not ours",
         [](const std::string& p) { WriteFile(p, "Domira.state 1\nA1 dimmed 100 100\n"); },
         "line 2 is damaged"},
        {"extra words on a line",
         [](const std::string& p) { WriteFile(p, "Domira.state 1\nA1 on 100 100 100\n"); },
         "line 2 is damaged"},
        {"an over-long level",
         [](const std::string& p) { WriteFile(p, "Domira.state 1\nA1 on 0050 -\n"); },
         "line 2 is damaged"},
        {"an address twice",
         [](const std::string& p) { WriteFile(p, "Domira.state 1\nA1 on 1 1\na1 off 0 -\n"); },
         "line 3 is damaged"},
        {"cut short", [](const std::string& p) { WriteFile(p, "Domira.state 1\nA1 on 10"); },
         "its last line is cut short"},
        {"1 GB",
         [](const std::string& p) {
             WriteFile(p, "Domira.state 1\n");
             ASSERT_EQ(::truncate(p.c_str(), 1LL << 30), 0);
         },
         "it is larger than 1048576 bytes"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is not a regular file"},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "it is not a regular file"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        StateWorld w;
        c.make(w.path);
        w.file->load();
        EXPECT_TRUE(w.table.modules().empty());
        ASSERT_EQ(w.problems.size(), 1u);
        EXPECT_EQ(w.problems[0], "Module state " + w.path + " not read (" + c.why +
                                     "); starting with no module states");
        w.file->flush(); // an empty table replaces it too, once it was refused
        if (std::string(c.what) == "a folder") {
            EXPECT_EQ(w.problems.size(), 2u); // a folder cannot be replaced by a file
            continue;
        }
        EXPECT_EQ(ReadFile(w.path), "Domira.state 2\n");
        EXPECT_EQ(w.problems.size(), 1u);
    }
}

TEST(StateFile, MissingStartsEmptyInSilence) {
    StateWorld w;
    w.file->load();
    EXPECT_TRUE(w.table.modules().empty());
    EXPECT_TRUE(w.problems.empty());
}

TEST(StateFile, UnknownLevelsAndRemotesInTheText) {
    std::vector<Module> modules(3);
    modules[0] = Module{0, 0, "", ModuleType::Lamp, PowerState::On, -1, 40, ChangeSource::Heard};
    modules[1] = Module{0, 1, "", ModuleType::Remote, PowerState::On, 100, -1, ChangeSource::Heard};
    modules[2] = Module{0, 2, "", ModuleType::Lamp, PowerState::Unknown, -1, -1};
    EXPECT_EQ(StateFileText(modules), "Domira.state 2\nA1 on - 40\n");
    std::vector<SavedModuleState> states;
    std::string problem;
    ASSERT_TRUE(ParseStateFile("Domira.state 2\nA1 on - 40\n\n  p16   off 0 - \n", states, problem))
        << problem;
    EXPECT_EQ(states, (std::vector<SavedModuleState>{{0, 0, PowerState::On, -1, 40},
                                                     {15, 15, PowerState::Off, 0, -1}}));
    // A file of the first version counts in percent, at most 100.
    ASSERT_TRUE(ParseStateFile("Domira.state 1\nA1 on 50 40\n", states, problem)) << problem;
    EXPECT_EQ(states, (std::vector<SavedModuleState>{{0, 0, PowerState::On, 105, 84}}));
    EXPECT_FALSE(ParseStateFile("Domira.state 1\nA1 on 101 -\n", states, problem));
    EXPECT_FALSE(ParseStateFile("Domira.state 2\nA1 on 211 -\n", states, problem));
}

TEST(ModuleState, StartsFromTheSettingsAndTheStateFileAndSavesAtExit) {
    test::TempFolder folder;
    const std::string ini = folder.file("Domira.INI");
    WriteFile(ini, "[Modules]\nA1=light,Hall lamp\nA2=lamps,Bad\n");
    WriteFile(folder.file("Domira.state"), "Domira.state 1\nA1 on 40 40\n");
    fake::FakeWorld world;
    std::vector<std::string> problems;
    {
        ModuleState state(world, world);
        state.start(ProfileFile(ini), [&](const std::string& p) { problems.push_back(p); });
        const Module* a1 = state.table().find(0, 0);
        ASSERT_NE(a1, nullptr);
        EXPECT_EQ(a1->name, "Hall lamp");
        EXPECT_EQ(a1->percent(), 40); // a file of the first version, in percent
        EXPECT_EQ(a1->source, ChangeSource::Restored);
        test::CommandPerformed(state.table(), 1, 0, 0, x10::Off, -1);
        state.exit();
    }
    EXPECT_EQ(ReadFile(folder.file("Domira.state")), "Domira.state 2\nA1 off 0 84\n");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].starts_with("[Modules] A2=lamps,Bad: unknown type")) << problems[0];
}

} // namespace
} // namespace domira
