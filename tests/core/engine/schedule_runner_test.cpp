#include "core/engine/schedule_runner.h"
#include "core/engine/startup.h"
#include "platform/fake/fake_wall_alarm.h"
#include "tests/support/app_world.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace domira {
namespace {

using test::QueuedLines;

// The application on the virtual world with [Schedule] read from a settings file. The world's
// time of day is UTC, so are the zone's rules unless a test says otherwise.
struct ScheduleWorld : test::AppWorld {
    test::TempFolder folder;
    fake::FakeWallAlarm alarm{world};
    SystemTimeZone zone;
    std::string ini;

    // A settings file of its own, or the one at iniPath (written unless settings is empty).
    explicit ScheduleWorld(const std::string& settings, const char* startAt = "2027-01-04 07:00:00",
                           const char* rules = "UTC0", const std::string& iniPath = {})
        : ini(iniPath.empty() ? folder.file("Domira.INI") : iniPath) {
        setenv("TZ", rules, 1);
        SystemTimeZone::reread();
        if (!settings.empty())
            test::WriteFile(ini, settings);
        world.setWallMs(at(startAt) * 1000);
        app.modules.start(ProfileFile(ini), [this](const std::string& p) {
            app.transmissionLog.write(LogSource::Program, p);
        });
        app.state.logOutgoingTransmissions = true;
        app.schedule.start(ProfileFile(ini), alarm, zone, 42);
    }
    int64_t at(const std::string& local) const {
        int y, mo, d, h, mi, s;
        std::sscanf(local.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        return zone.moment(DayNumber(y, mo, d), h * 3600 + mi * 60 + s);
    }
    std::string now() const { return zone.text(world.wallMs() / 1000); }
    // Lets virtual time run until the local time given.
    void runUntil(const std::string& local) { world.advance(at(local) * 1000 - world.wallMs()); }
    std::vector<std::string> queued() const { return QueuedLines(app.commandQueue); }
    // The log's lines without their time stamps.
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        for (const std::string& l : app.transmissionLog.lines())
            lines.push_back(l.substr(l.find(' ', 6) + 1));
        return lines;
    }
    std::vector<std::string> nexts() const {
        std::vector<std::string> list;
        for (const ScheduleRow& r : app.schedule.rows())
            list.push_back(r.name + "=" + r.next);
        return list;
    }
};

TEST(ScheduleRunner, QueuesTheCommandAtItsTimeWithTheEntryAsItsOrigin) {
    ScheduleWorld w("[Schedule]\nPorch test=daily 07:00:12 a,3,on\n"
                    "Porch off=daily 23:30 A,3,OFF\n");
    EXPECT_EQ(w.nexts(), (std::vector<std::string>{"Porch test=2027-01-04 07:00:12",
                                                   "Porch off=2027-01-04 23:30:00"}));
    ASSERT_TRUE(w.alarm.armed());
    EXPECT_EQ(w.alarm.armedAt(), w.at("2027-01-04 07:00:12") * 1000);
    w.app.serviceLoop.setTicking(false); // the queue stays as the schedule left it
    w.runUntil("2027-01-04 07:00:11");
    EXPECT_TRUE(w.queued().empty());
    w.runUntil("2027-01-04 07:00:12");
    EXPECT_EQ(w.queued(), std::vector<std::string>{"SCHEDULE(Porch test)=~A~3~ON"});
    // One arming per run: the program slept in between.
    EXPECT_EQ(w.alarm.armings(), 2);
    EXPECT_EQ(w.nexts()[0], "Porch test=2027-01-05 07:00:12");
    // The outcome is logged under the entry's name.
    test::ProcessCommand(w.app, "~A~3~ON");
    domira::ProcessCommand(w.app, w.app.commandQueue.takeFirst());
    ASSERT_FALSE(w.log().empty());
    EXPECT_TRUE(w.log().back().starts_with("[Schedule Porch test] ~A~3~ON;")) << w.log().back();
    EXPECT_EQ(w.app.schedule.nextDueMs(), w.at("2027-01-04 23:30:00") * 1000);
}

TEST(ScheduleRunner, EachBadLineIsNamedInTheLogAndTheOthersRun) {
    ScheduleWorld w("[Schedule]\n"
                    "Broken=someday 25:99 A,1,ON\n"
                    "Dusk=daily dusk A,2,ON\n"
                    "Nobody=daily 08:00 nobody home\n"
                    "Good=daily 07:30 A,4,ON\n"
                    "Kettle=Mon-Fri 07:10 kettle ON\n"
                    "[USER X-10 COMMANDS]\nCommand1=Kettle on~B~2~ON~0\n");
    w.app.userCommands.lines = {"Kettle on~B~2~ON~0"};
    const std::vector<std::string> log = w.log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "[Domira] [Schedule] Broken=someday 25:99 A,1,ON: unknown day \"someday\" "
                      "(daily, weekdays, weekends, Mon .. Sun, a list or a range); line ignored");
    EXPECT_EQ(log[1], "[Domira] [Schedule] Dusk=daily dusk A,2,ON: dusk needs [Location] "
                      "Latitude= and Longitude=; line ignored");
    // The user commands were not read here: the kettle's line is unknown too.
    EXPECT_EQ(log[2], "[Domira] [Schedule] Nobody=daily 08:00 nobody home: unknown user command "
                      "\"nobody home\" (a command line has commas: A,3,ON); line ignored");
    EXPECT_EQ(w.nexts(), std::vector<std::string>{"Good=2027-01-04 07:30:00"});
    w.app.serviceLoop.setTicking(false);
    w.runUntil("2027-01-04 07:30:00");
    EXPECT_EQ(w.queued(), std::vector<std::string>{"SCHEDULE(Good)=~A~4~ON"});
}

TEST(ScheduleRunner, AUserCommandRunsByItsDescription) {
    test::TempFolder folder;
    const std::string settings = "[Schedule]\nKettle=Mon-Fri 07:10 kettle ON\n"
                                 "[USER X-10 COMMANDS]\nCommand1=Kettle on~B~2~ON~0\n";
    // The user commands come from the settings file before the schedule starts.
    test::AppWorld a;
    const std::string ini = folder.file("Domira.INI");
    test::WriteFile(ini, settings);
    setenv("TZ", "UTC0", 1);
    SystemTimeZone::reread();
    SystemTimeZone zone;
    fake::FakeWallAlarm alarm(a.world);
    a.world.setWallMs(zone.moment(DayNumber(2027, 1, 1), 8 * 3600) * 1000); // a Friday
    a.app.userCommands.lines = {"Kettle on~B~2~ON~0"};
    a.app.schedule.start(ProfileFile(ini), alarm, zone, 1);
    ASSERT_EQ(a.app.schedule.rows().size(), 1u);
    EXPECT_EQ(a.app.schedule.rows()[0].next, "2027-01-04 07:10:00");
    a.app.serviceLoop.setTicking(false);
    a.world.advance(alarm.armedAt() - a.world.wallMs());
    EXPECT_EQ(QueuedLines(a.app.commandQueue),
              std::vector<std::string>{"SCHEDULE(Kettle)=Kettle on~B~2~ON~0"});
}

// A suspend or a clock step that passes a run: a few minutes late it still runs, with a note;
// later it is skipped with one. Either way the next day follows, and a day runs once.
TEST(ScheduleRunner, MissedRunsRunLateOrAreSkippedAndADayRunsOnce) {
    ScheduleWorld w("[Schedule]\nLamp=daily 07:30 A,5,ON\n");
    w.app.serviceLoop.setTicking(false);
    w.runUntil("2027-01-04 07:29:00");
    w.alarm.sleep(4 * 60 * 1000); // wakes at 07:33
    EXPECT_EQ(w.queued(), std::vector<std::string>{"SCHEDULE(Lamp)=~A~5~ON"});
    EXPECT_EQ(w.log().back(), "[Schedule Lamp] runs 3 minutes late (the PC slept or its clock "
                              "was set)");
    EXPECT_EQ(w.nexts(), std::vector<std::string>{"Lamp=2027-01-05 07:30:00"});
    // Put back to before the run: the day ran already.
    w.alarm.stepClock(w.at("2027-01-04 07:00:00") * 1000);
    EXPECT_EQ(w.nexts(), std::vector<std::string>{"Lamp=2027-01-05 07:30:00"});
    w.runUntil("2027-01-04 08:00:00");
    EXPECT_EQ(w.queued().size(), 1u);
    // Set forward two hours over the next run: skipped, said once.
    w.runUntil("2027-01-05 07:00:00");
    w.alarm.stepClock(w.at("2027-01-05 09:00:00") * 1000);
    EXPECT_EQ(w.queued().size(), 1u);
    EXPECT_EQ(w.log().back(), "[Schedule Lamp] missed by 90 minutes (the PC slept or its clock "
                              "was set); skipped, next run follows");
    EXPECT_EQ(w.nexts(), std::vector<std::string>{"Lamp=2027-01-06 07:30:00"});
    // A night's sleep over it.
    w.alarm.sleep(int64_t(24) * 3600 * 1000);
    EXPECT_EQ(w.queued().size(), 1u);
    EXPECT_EQ(w.nexts(), std::vector<std::string>{"Lamp=2027-01-07 07:30:00"});
}

// The night the clocks go forward, 02:30 does not exist: the entry runs at 03:00.
TEST(ScheduleRunner, RunsAtTheJumpOnTheNightTheClocksGoForward) {
    ScheduleWorld w("[Schedule]\nNight=daily 02:30 A,6,ON\n", "2027-03-27 12:00:00",
                    "CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(w.nexts(), std::vector<std::string>{"Night=2027-03-28 03:00:00"});
    w.app.serviceLoop.setTicking(false);
    w.runUntil("2027-03-28 01:59:59"); // the last second before the jump
    EXPECT_TRUE(w.queued().empty());
    w.world.advance(1000);
    EXPECT_EQ(w.queued().size(), 1u);
    EXPECT_EQ(w.now(), "2027-03-28 03:00:00");
    EXPECT_EQ(w.nexts(), std::vector<std::string>{"Night=2027-03-29 02:30:00"});
}

TEST(ScheduleRunner, AnEntrySwitchedOffStaysOffAcrossARestart) {
    test::TempFolder folder;
    const std::string ini = folder.file("Domira.INI");
    const std::string settings = "[Schedule]\nPorch light=daily 18:00 A,3,ON\n"
                                 "Kettle=weekdays 07:10 B,2,ON\n";
    {
        ScheduleWorld w(settings, "2027-01-04 07:00:00", "UTC0", ini);
        EXPECT_TRUE(w.app.schedule.setOn("porch LIGHT", false));
        EXPECT_FALSE(w.app.schedule.setOn("Nobody", false));
        EXPECT_EQ(w.nexts(),
                  (std::vector<std::string>{"Porch light=-", "Kettle=2027-01-04 07:10:00"}));
        EXPECT_FALSE(w.app.schedule.rows()[0].on);
        EXPECT_EQ(w.log().back(), "[Schedule Porch light] switched off");
        EXPECT_TRUE(w.app.schedule.setOn("Kettle", false));
        EXPECT_FALSE(w.alarm.armed()); // nothing left to wake for
        EXPECT_EQ(w.app.schedule.nextDueMs(), std::nullopt);
        EXPECT_TRUE(w.app.schedule.setOn("Kettle", true));
        w.world.advance(StateSaveDelayMs);
        EXPECT_EQ(test::ReadFile(StateFilePath(ini)), "Domira.state 2\nschedule off Porch light\n");
    }
    // The next start finds it off; switched on, it plans from now.
    ScheduleWorld w("", "2027-01-04 19:00:00", "UTC0", ini);
    EXPECT_EQ(w.nexts(), (std::vector<std::string>{"Porch light=-", "Kettle=2027-01-05 07:10:00"}));
    EXPECT_TRUE(w.app.schedule.setOn("Porch light", true));
    EXPECT_EQ(w.nexts()[0], "Porch light=2027-01-05 18:00:00");
}

} // namespace
} // namespace domira
