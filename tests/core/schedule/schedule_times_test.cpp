#include "core/schedule/next_run.h"
#include "core/schedule/sun_times.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

namespace domira {
namespace {

// POSIX zone rules, which need no zone database: Amsterdam's and New York's.
constexpr const char* Cet = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* NewYork = "EST5EDT,M3.2.0,M11.1.0";

class ZoneTest : public testing::Test {
protected:
    void use(const char* rules) {
        setenv("TZ", rules, 1);
        SystemTimeZone::reread();
    }
    void SetUp() override { use(Cet); }
    // The moment a local "YYYY-MM-DD HH:MM:SS" stands for (the first, when it is shown twice).
    int64_t at(const std::string& local) const {
        int y, mo, d, h, mi, s;
        EXPECT_EQ(std::sscanf(local.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
        return zone.moment(DayNumber(y, mo, d), h * 3600 + mi * 60 + s);
    }
    SystemTimeZone zone;
};

TEST(ScheduleCalendar, DayNumbersAndDatesAgree) {
    EXPECT_EQ(DayNumber(1970, 1, 1), 0);
    EXPECT_EQ(DayNumber(2000, 3, 1), 11017);
    EXPECT_EQ(DayNumber(1969, 12, 31), -1);
    for (int64_t day = DayNumber(1999, 12, 25); day < DayNumber(2101, 1, 10); ++day) {
        CivilDate date = DateOfDay(day);
        ASSERT_EQ(DayNumber(date.year, date.month, date.day), day);
    }
    const std::tuple<int, int, int, int> cases[] = {
        {2000, 2, 29, 3}, // a Tuesday
        {2027, 1, 3, 1},  // a Sunday
        {2028, 2, 29, 3},
        {2100, 3, 1, 2}, // 2100 is no leap year
    };
    for (const auto& [y, m, d, weekday] : cases) {
        CivilDate date = DateOfDay(DayNumber(y, m, d));
        EXPECT_EQ(date.weekday, weekday) << y << "-" << m << "-" << d;
        EXPECT_EQ(date.day, d);
    }
    EXPECT_EQ(DateOfDay(DayNumber(2100, 2, 28) + 1).month, 3);
}

// The clocks' two nights of the year, either side of the Atlantic.
TEST_F(ZoneTest, ATimeSkippedRunsAtTheJumpAndATimeShownTwiceAtItsFirst) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // zone, local time asked, the moment's local reading then
        {Cet, "2027-03-28 01:59:59", "2027-03-28 01:59:59"},
        {Cet, "2027-03-28 02:00:00", "2027-03-28 03:00:00"},
        {Cet, "2027-03-28 02:30:00", "2027-03-28 03:00:00"},
        {Cet, "2027-03-28 03:00:00", "2027-03-28 03:00:00"},
        {Cet, "2027-10-31 02:30:00", "2027-10-31 02:30:00"},
        {NewYork, "2027-03-14 02:10:00", "2027-03-14 03:00:00"},
        {NewYork, "2027-11-07 01:30:00", "2027-11-07 01:30:00"},
    };
    for (const auto& [rules, asked, shown] : cases) {
        use(rules);
        SCOPED_TRACE(std::string(rules) + " " + asked);
        EXPECT_EQ(zone.text(at(asked)), shown);
    }
    // The repeated hour: the first 02:30 is summer time, an hour before the second.
    use(Cet);
    const int64_t first = at("2027-10-31 02:30:00");
    EXPECT_EQ(zone.offsetAt(first), 7200);
    EXPECT_EQ(zone.text(first + 3600), "2027-10-31 02:30:00");
    // The jump is the first moment of summer time.
    const int64_t jump = at("2027-03-28 02:30:00");
    EXPECT_EQ(zone.offsetAt(jump), 7200);
    EXPECT_EQ(zone.offsetAt(jump - 1), 3600);
}

// Against an ephemeris (PyEphem, the sun's centre at -50' and -6 degrees, no refraction model
// of its own), in UTC. A minute either way is the promise; the method keeps well inside it.
TEST_F(ZoneTest, SunTimesAgreeWithAnEphemeris) {
    use("UTC0");
    struct Case {
        Location where;
        const char* date;
        ScheduleTime event;
        const char* utc; // nullptr: no such event that day
    };
    const Location amsterdam{52.3676, 4.9041}, tromso{69.65, 18.95}, svalbard{78.22, 15.65},
        mcmurdo{-77.85, 166.67}, quito{-0.18, -78.47};
    const Case cases[] = {
        {amsterdam, "2026-01-01", ScheduleTime::Dawn, "2026-01-01 07:09:21"},
        {amsterdam, "2026-01-01", ScheduleTime::Sunrise, "2026-01-01 07:50:24"},
        {amsterdam, "2026-01-01", ScheduleTime::Sunset, "2026-01-01 15:37:41"},
        {amsterdam, "2026-01-01", ScheduleTime::Dusk, "2026-01-01 16:18:44"},
        {amsterdam, "2026-07-02", ScheduleTime::Dawn, "2026-07-02 02:34:17"},
        {amsterdam, "2026-07-02", ScheduleTime::Sunrise, "2026-07-02 03:23:20"},
        {amsterdam, "2026-07-02", ScheduleTime::Sunset, "2026-07-02 20:05:12"},
        {amsterdam, "2026-07-02", ScheduleTime::Dusk, "2026-07-02 20:54:06"},
        {amsterdam, "2027-03-28", ScheduleTime::Sunset, "2027-03-28 18:07:03"},
        {amsterdam, "2027-10-31", ScheduleTime::Sunrise, "2027-10-31 06:33:51"},
        {quito, "2027-03-20", ScheduleTime::Sunrise, "2027-03-20 11:18:05"},
        // Tromso: white nights without dawn, the polar day, the last day of a sun that grazes
        // the horizon at noon, the polar night.
        {tromso, "2026-05-10", ScheduleTime::Dawn, nullptr},
        {tromso, "2026-05-10", ScheduleTime::Sunset, "2026-05-10 21:02:10"},
        {tromso, "2026-06-21", ScheduleTime::Sunset, nullptr},
        {tromso, "2026-06-21", ScheduleTime::Sunrise, nullptr},
        {tromso, "2026-11-27", ScheduleTime::Sunrise, "2026-11-27 10:21:27"},
        {tromso, "2026-11-27", ScheduleTime::Sunset, "2026-11-27 10:41:23"},
        {tromso, "2026-12-21", ScheduleTime::Sunrise, nullptr},
        {tromso, "2026-12-21", ScheduleTime::Dawn, "2026-12-21 08:31:18"},
        {tromso, "2027-01-16", ScheduleTime::Sunrise, "2027-01-16 10:16:45"},
        {svalbard, "2026-02-16", ScheduleTime::Sunset, "2026-02-16 12:10:53"},
        {svalbard, "2026-04-20", ScheduleTime::Dusk, nullptr},
        {mcmurdo, "2026-06-21", ScheduleTime::Sunrise, nullptr},
        {mcmurdo, "2026-12-21", ScheduleTime::Sunset, nullptr},
        {mcmurdo, "2026-08-23", ScheduleTime::Sunset, "2026-08-23 02:53:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + std::string(ScheduleTimeWord(c.event)) + " at " +
                     std::to_string(c.where.latitude));
        const int64_t day = zone.localDay(at(std::string(c.date) + " 12:00:00"));
        std::optional<int64_t> got = SunEvent(c.event, c.where, day, zone);
        if (!c.utc) {
            EXPECT_FALSE(got) << zone.text(*got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_LE(std::llabs(*got - at(c.utc)), 60) << zone.text(*got);
    }
}

struct NextCase {
    const char* when;
    const char* after; // local time
    const char* next;  // local time, or "-"
};

ScheduleEntry Entry(const char* when) {
    auto parsed = ParseScheduleLine("Test", std::string(when) + " A,1,ON");
    EXPECT_TRUE(parsed.entry) << when << ": " << parsed.error;
    return parsed.entry.value_or(ScheduleEntry{});
}

// Fixed times on Amsterdam's clock: the nights the clocks change, the year end, leap days.
TEST_F(ZoneTest, NextRunsOfFixedTimes) {
    const NextCase cases[] = {
        {"daily 02:30", "2027-03-27 12:00:00", "2027-03-28 03:00:00"},
        {"daily 02:30", "2027-03-28 03:00:00", "2027-03-29 02:30:00"},
        {"daily 02:30", "2027-10-30 12:00:00", "2027-10-31 02:30:00"},
        {"daily 03:00", "2027-03-27 12:00:00", "2027-03-28 03:00:00"},
        {"daily 23:59:59", "2026-12-31 23:59:59", "2027-01-01 23:59:59"},
        {"daily 00:00", "2026-12-31 23:59:59", "2027-01-01 00:00:00"},
        {"Mon-Fri 07:10", "2027-01-01 08:00:00", "2027-01-04 07:10:00"}, // from a Friday
        {"Mon-Fri 07:10", "2027-01-04 07:09:59", "2027-01-04 07:10:00"},
        {"weekdays 07:10", "2027-01-04 07:10:00", "2027-01-05 07:10:00"},
        {"Sun 09:00", "2027-01-03 09:00:00", "2027-01-10 09:00:00"},
        {"Sun 09:00", "2027-01-01 10:00:00", "2027-01-03 09:00:00"},
        {"weekends 00:00", "2027-01-01 23:59:00", "2027-01-02 00:00:00"},
        {"Sat-Mon 06:00", "2027-01-04 06:00:00", "2027-01-09 06:00:00"},
        {"daily 12:00 dates 11-01..03-31", "2027-03-31 12:00:00", "2027-11-01 12:00:00"},
        {"daily 12:00 dates 11-01..03-31", "2027-12-31 12:00:00", "2028-01-01 12:00:00"},
        {"daily 06:00 dates 02-29..02-29", "2027-01-01 00:00:00", "2028-02-29 06:00:00"},
        {"Mon 06:00 dates 02-29..02-29", "2027-01-01 00:00:00", "-"}, // 2028-02-29 is a Tuesday
    };
    ScheduleClock clock{zone, std::nullopt, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.when) + " after " + c.after);
        NextRunResult next = NextRun(Entry(c.when), at(c.after), INT64_MIN, clock);
        EXPECT_EQ(next.run ? zone.text(next.run->at) : "-", c.next);
    }
}

// An entry runs once a day: after its run, nor the clock put back nor the repeated hour brings
// it again that day.
TEST_F(ZoneTest, ADayThatRanIsNotRunAgain) {
    ScheduleClock clock{zone, std::nullopt, 1};
    ScheduleEntry entry = Entry("daily 02:30");
    const int64_t first = at("2027-10-31 02:30:00");
    NextRunResult next = NextRun(entry, first, zone.localDay(first), clock);
    ASSERT_TRUE(next.run);
    EXPECT_EQ(zone.text(next.run->at), "2027-11-01 02:30:00");
    // Even when nobody remembered the day: the second 02:30 is no run of the entry.
    next = NextRun(entry, first, INT64_MIN, clock);
    EXPECT_EQ(zone.text(next.run->at), "2027-11-01 02:30:00");
    // The clock put back by an hour after the 10:00 run.
    ScheduleEntry ten = Entry("daily 10:00");
    const int64_t ran = at("2027-01-05 10:00:00");
    next = NextRun(ten, ran - 3600, zone.localDay(ran), clock);
    EXPECT_EQ(zone.text(next.run->at), "2027-01-06 10:00:00");
}

TEST_F(ZoneTest, NextRunsOfSunTimesAndDaysWithoutThem) {
    struct SunCase {
        Location where;
        const char* when;
        const char* after;
        const char* next; // within a minute
        int sunlessDays;
    };
    const Location amsterdam{52.3676, 4.9041}, tromso{69.65, 18.95};
    const SunCase cases[] = {
        {amsterdam, "daily sunset", "2026-07-02 12:00:00", "2026-07-02 22:05:12", 0},
        {amsterdam, "daily sunset+30", "2026-07-02 12:00:00", "2026-07-02 22:35:12", 0},
        {amsterdam, "daily sunrise-15", "2026-07-02 12:00:00", "2026-07-03 05:09:00", 0},
        {amsterdam, "daily sunset", "2026-07-02 22:05:30", "2026-07-03 22:04:57", 0},
        // The night the clocks go forward: the sunset is an hour later on the clock.
        {amsterdam, "daily sunset", "2027-03-27 20:00:00", "2027-03-28 20:07:03", 0},
        // An offset carries sunrise-720 into the evening before.
        {amsterdam, "daily sunrise-720", "2026-07-01 12:00:00", "2026-07-01 17:23:20", 0},
        // Polar day at Tromso: the entry waits for the first sunset after it, telling the days
        // it skipped; in the polar night, for the first sunrise. The first sunset comes just
        // after midnight, on a day that has a second one before the next midnight: the first
        // is the day's run.
        {tromso, "daily sunset", "2026-05-25 12:00:00", "2026-07-27 00:13:16", -1},
        {tromso, "daily sunrise", "2026-12-01 12:00:00", "2027-01-15 11:35:20", -1},
        {tromso, "Mon sunrise", "2026-12-01 12:00:00", "2027-01-18 10:54:34", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.when) + " after " + c.after);
        ScheduleClock clock{zone, c.where, 1};
        NextRunResult next = NextRun(Entry(c.when), at(c.after), INT64_MIN, clock);
        ASSERT_TRUE(next.run);
        EXPECT_LE(std::llabs(next.run->at - at(c.next)), 90) << zone.text(next.run->at);
        if (c.sunlessDays >= 0)
            EXPECT_EQ(next.sunlessDays, c.sunlessDays);
        else
            EXPECT_GT(next.sunlessDays, 20);
    }
}

TEST_F(ZoneTest, ARandomMoveStaysInItsSpanAndChangesFromDayToDay) {
    ScheduleEntry entry = Entry("daily 12:00 random 10");
    std::set<int64_t> seen;
    for (uint64_t seed : {1ull, 2ull, 0xdeadbeefull}) {
        ScheduleClock clock{zone, std::nullopt, seed};
        int64_t after = at("2027-01-01 00:00:00");
        for (int i = 0; i < 60; ++i) {
            NextRunResult next = NextRun(entry, after, INT64_MIN, clock);
            ASSERT_TRUE(next.run);
            const int second = zone.localSecondOfDay(next.run->at);
            EXPECT_GE(second, 11 * 3600 + 50 * 60);
            EXPECT_LE(second, 12 * 3600 + 10 * 60);
            seen.insert(second);
            // A run moved late must not bring the next day's earlier run before it.
            EXPECT_EQ(zone.localDay(next.run->at), zone.localDay(after) + (i == 0 ? 0 : 1));
            after = next.run->at;
        }
    }
    EXPECT_GT(seen.size(), 100u);
    // The same seed gives the same time: what is shown as next is what runs.
    ScheduleClock clock{zone, std::nullopt, 7};
    EXPECT_EQ(NextRun(entry, at("2027-01-01 00:00:00"), INT64_MIN, clock).run->at,
              NextRun(entry, at("2027-01-01 00:00:00"), INT64_MIN, clock).run->at);
}

} // namespace
} // namespace domira
