#include "core/drivers/cm11a/cm11a_schedule.h"

#include "core/schedule/next_run.h"
#include "core/schedule/sun_times.h"
#include "core/x10/command_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace domira::cm11a {
namespace {

// POSIX zone rules, which need no zone database.
constexpr const char* Cet = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* Utc = "UTC0";
const Location Amsterdam{52.3676, 4.9041};

class StoreTest : public testing::Test {
protected:
    void use(const char* rules) {
        setenv("TZ", rules, 1);
        SystemTimeZone::reread();
    }
    void SetUp() override { use(Cet); }

    StorableEntry entry(const std::string& name, const std::string& value) {
        ParsedScheduleLine parsed = ParseScheduleLine(name, value);
        EXPECT_TRUE(parsed.entry) << value << ": " << parsed.error;
        StorableEntry e{*parsed.entry, {}};
        std::string line = "~" + parsed.entry->command;
        std::replace(line.begin(), line.end(), ',', '~');
        std::optional<X10Command> c = ParseX10Command(line, CommandSet::Cm11a);
        EXPECT_TRUE(c) << line;
        if (c)
            e.command = *c;
        return e;
    }
    StoredPlan plan(const std::vector<StorableEntry>& entries, int year = 2026) {
        return PlanProgram(entries, ClockForYear(year, clock));
    }

    // What the interface runs over the year, by its clock, as moments in UTC: every start, and
    // every stop at another time than its start.
    struct Fired {
        int64_t at;
        int macro;
    };
    std::vector<Fired> fired(const Program& p, int year) const {
        const int offset = StandardOffset(zone, year);
        const int64_t jan1 = DayNumber(year, 1, 1);
        const int days = static_cast<int>(DayNumber(year + 1, 1, 1) - jan1);
        std::vector<Fired> out;
        for (int d = 0; d < days; ++d) {
            const int weekday = DateOfDay(jan1 + d).weekday - 1;
            for (const Timer& t : p.timers) {
                if (!((t.days >> weekday) & 1) || d < t.firstDay || d > t.lastDay)
                    continue;
                auto at = [&](int minute) { return (jan1 + d) * 86400 + minute * 60 - offset; };
                out.push_back({at(t.start.minuteOfDay), t.start.macro});
                if (t.stop && t.stop->minuteOfDay != t.start.minuteOfDay)
                    out.push_back({at(t.stop->minuteOfDay), t.stop->macro});
            }
        }
        return out;
    }

    // Every day of the year the entry runs, exactly one stored event of its macro within
    // `tolerance` seconds of the program's own time for it, and none on other days.
    void expectEveryRun(const StoredPlan& p, const StorableEntry& e, int macro, int year,
                        int64_t tolerance) {
        std::vector<Fired> events;
        for (const Fired& f : fired(p.program, year))
            if (f.macro == macro)
                events.push_back(f);
        ScheduleEntry steady = e.entry;
        steady.when.randomMinutes = 0;
        size_t runs = 0;
        for (int64_t day = DayNumber(year, 1, 1); day < DayNumber(year + 1, 1, 1); ++day) {
            std::optional<ScheduleRun> run = RunOnDay(steady, day, clock);
            if (!run)
                continue;
            ++runs;
            int near = 0;
            for (const Fired& f : events)
                near += std::llabs(f.at - run->at) <= tolerance ? 1 : 0;
            EXPECT_EQ(near, 1) << e.entry.name << " on " << zone.text(run->at);
        }
        EXPECT_EQ(events.size(), runs) << e.entry.name;
    }

    SystemTimeZone zone;
    ScheduleClock clock{zone, Amsterdam, 7};
};

TEST_F(StoreTest, FixedTimesWithoutDaylightSaving) {
    use(Utc);
    auto on = entry("Porch on", "daily 18:30 A,3,ON");
    auto off = entry("Porch off", "Mon-Fri 23:15 A,3,OFF");
    StoredPlan p = plan({on, off});
    ASSERT_EQ(p.program.timers.size(), 2u);
    const Timer& t0 = p.program.timers[0];
    EXPECT_EQ(t0.days, EveryDay);
    EXPECT_EQ(t0.firstDay, 0);
    EXPECT_EQ(t0.lastDay, 365) << "the year's end, of a leap year too";
    EXPECT_EQ(t0.start.minuteOfDay, 18 * 60 + 30);
    EXPECT_FALSE(t0.stop);
    const Timer& t1 = p.program.timers[1];
    EXPECT_EQ(t1.days, Weekdays);
    EXPECT_EQ(t1.start.minuteOfDay, 23 * 60 + 15);
    ASSERT_EQ(p.program.macros.size(), 2u);
    const MacroElement& a3on = p.program.macros[0].elements.at(0);
    EXPECT_EQ(a3on.house, 0);
    EXPECT_EQ(a3on.function, 2);
    EXPECT_EQ(a3on.devices, 1u << 2); // A3: unit code 2 (C)
    EXPECT_EQ(p.program.macros[1].elements.at(0).function, 3);
    EXPECT_EQ(p.stored, (std::vector<std::string>{"Porch on", "Porch off"}));
    EXPECT_EQ(p.macroEntries[0], std::vector<std::string>{"Porch on"});
}

// Each entry's stored events, checked against the program's own run of it every day of 2026
// (CET, summer time from 29 March to 25 October) and 2024 (a leap year).
TEST_F(StoreTest, EveryDayRunsOnceAtItsTime) {
    struct Case {
        const char* value;
        int64_t tolerance; // seconds
        size_t timers;     // stored, 0: not checked
    };
    const std::vector<Case> cases = {
        {"daily 18:30 A,3,ON", 0, 3},
        {"Mon-Fri 23:15 A,3,OFF", 0, 3},
        {"daily 00:30 A,2,ON", 0, 0}, // summer time moves it to the day before
        {"daily 02:30 A,2,ON", 0, 0}, // a time the spring's night skips
        {"Sat,Sun 07:00 dates 11-01..03-31 B,1,ON", 0, 3},
        {"daily sunset A,1,ON", 10 * 60, 0},
        {"weekdays sunrise-15 A,5,OFF", 10 * 60, 0},
        {"daily dusk+30 C,1,ON", 10 * 60, 0},
    };
    for (int year : {2026, 2024}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.value) + " in " + std::to_string(year));
            auto e = entry("E", c.value);
            StoredPlan p = plan({e}, year);
            ASSERT_EQ(p.stored.size(), 1u);
            expectEveryRun(p, e, 0, year, c.tolerance);
            if (c.timers && year == 2026) {
                EXPECT_EQ(p.program.timers.size(), c.timers);
            }
        }
    }
}

TEST_F(StoreTest, SummerTimeSplitsAFixedTimeIntoThree) {
    StoredPlan p = plan({entry("Porch on", "daily 18:30 A,3,ON")});
    ASSERT_EQ(p.program.timers.size(), 3u);
    // 29 March (year day 87) and 25 October (297) are the days the clocks change, before 18:30.
    const int want[3][3] = {
        {0, 86, 18 * 60 + 30}, {87, 296, 17 * 60 + 30}, {297, 365, 18 * 60 + 30}};
    for (int i = 0; i < 3; ++i) {
        const Timer& t = p.program.timers[static_cast<size_t>(i)];
        EXPECT_EQ(t.firstDay, want[i][0]);
        EXPECT_EQ(t.lastDay, want[i][1]);
        EXPECT_EQ(t.start.minuteOfDay, want[i][2]);
    }
}

TEST_F(StoreTest, SunsetFitsTheEepromAndAgreesWithAnEphemeris) {
    auto dusk = entry("Dusk", "daily sunset A,1,ON");
    StoredPlan p = plan({dusk});
    Image image = BuildImage(p.program);
    EXPECT_TRUE(image.fits()) << image.used;
    // Stretches of days, each within the tolerance of its own time: about 30 in Amsterdam.
    EXPECT_GT(p.program.timers.size(), 20u);
    EXPECT_LT(p.program.timers.size(), 60u);

    // Sunsets from an ephemeris (PyEphem, UTC); 28 March 2027 is the day the clocks go forward.
    struct Sunset {
        int year, month, day;
        int utcSecond;
    };
    const Sunset sunsets[] = {{2026, 1, 1, 15 * 3600 + 37 * 60 + 41},
                              {2026, 7, 2, 20 * 3600 + 5 * 60 + 12},
                              {2027, 3, 28, 18 * 3600 + 7 * 60 + 3}};
    for (const Sunset& s : sunsets) {
        SCOPED_TRACE(std::to_string(s.year) + "-" + std::to_string(s.month) + "-" +
                     std::to_string(s.day));
        const int64_t at = DayNumber(s.year, s.month, s.day) * 86400 + s.utcSecond;
        int near = 0;
        for (const Fired& f : fired(plan({dusk}, s.year).program, s.year))
            near += std::llabs(f.at - at) <= 10 * 60 ? 1 : 0;
        EXPECT_EQ(near, 1);
    }
}

TEST_F(StoreTest, RandomAsTheInterfacesSecurityMode) {
    auto wide = entry("Away", "daily 20:00 random 30 A,4,ON");
    auto narrow = entry("Near", "daily 20:00 random 10 A,4,ON");
    use(Utc);
    StoredPlan p = plan({wide, narrow});
    EXPECT_EQ(p.stored, std::vector<std::string>{"Away"});
    ASSERT_EQ(p.notStored.size(), 1u);
    EXPECT_EQ(p.notStored[0].name, "Near");
    ASSERT_EQ(p.program.timers.size(), 1u);
    EXPECT_TRUE(p.program.timers[0].start.security);
    EXPECT_EQ(p.program.timers[0].start.minuteOfDay, 19 * 60 + 30);
}

TEST_F(StoreTest, SameTimersShareAMacroAndOnOffPairUp) {
    use(Utc);
    auto dim = entry("Dim", "daily 21:00 A,3,DIM,8");
    StoredPlan p = plan({entry("Porch", "daily 18:30 A,3,ON"), entry("Path", "daily 18:30 A,4,ON"),
                         entry("Porch off", "daily 23:00 A,3,OFF"), dim});
    ASSERT_EQ(p.program.macros.size(), 3u);
    EXPECT_EQ(p.program.macros[0].elements.size(), 2u);
    EXPECT_EQ(p.macroEntries[0], (std::vector<std::string>{"Porch", "Path"}));
    EXPECT_EQ(p.program.macros[2].elements.at(0).dim, dim.command.level);
    EXPECT_GT(dim.command.level, 0);
    // Three single events of the same days and dates: one timer of two, one of one.
    ASSERT_EQ(p.program.timers.size(), 2u);
    ASSERT_TRUE(p.program.timers[0].stop);
    EXPECT_EQ(p.program.timers[0].stop->minuteOfDay, 23 * 60);
    EXPECT_FALSE(p.program.timers[1].stop);
}

TEST_F(StoreTest, InterfaceTimeIsStandardTime) {
    // 2026-07-01 12:00 CEST is 10:00 UTC, 11:00 by the interface's clock.
    const int64_t noon = zone.moment(DayNumber(2026, 7, 1), 12 * 3600);
    InterfaceTime t = InterfaceTimeAt(noon, StandardOffset(zone, 2026));
    EXPECT_EQ(t.minute, 11 * 60);
    EXPECT_EQ(t.yearDay, 181);
    EXPECT_EQ(t.weekday, 3); // a Wednesday
    EXPECT_EQ(StandardOffset(zone, 2026), 3600);
}

} // namespace
} // namespace domira::cm11a
