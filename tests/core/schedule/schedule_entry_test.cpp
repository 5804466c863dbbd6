#include "core/schedule/schedule_entry.h"

#include <gtest/gtest.h>

namespace domira {
namespace {

constexpr DayMask Sun = 1, Mon = 2, Wed = 8, Fri = 32, Sat = 64;

struct GoodLine {
    const char* value;
    ScheduleWhen when;
    const char* whenText;
    const char* command;
};

ScheduleWhen Fixed(DayMask days, int h, int m, int s = 0) {
    ScheduleWhen w;
    w.days = days;
    w.secondOfDay = h * 3600 + m * 60 + s;
    return w;
}

ScheduleWhen Sunny(DayMask days, ScheduleTime time, int offset = 0) {
    ScheduleWhen w;
    w.days = days;
    w.time = time;
    w.offsetMinutes = offset;
    return w;
}

ScheduleWhen With(ScheduleWhen w, int random, std::optional<DateRange> dates = std::nullopt) {
    w.randomMinutes = random;
    w.dates = dates;
    return w;
}

TEST(ScheduleEntry, ReadsTheWhenAndKeepsTheCommandAsWritten) {
    const GoodLine cases[] = {
        {"daily 23:30 A,3,OFF", Fixed(EveryDay, 23, 30), "daily 23:30", "A,3,OFF"},
        {" Mon-Fri 07:10:05  Kettle on ", Fixed(Weekdays, 7, 10, 5), "Mon-Fri 07:10:05",
         "Kettle on"},
        {"weekdays 0:05 A,1,ON", Fixed(Weekdays, 0, 5), "weekdays 0:05", "A,1,ON"},
        {"weekends 00:00:00 REFRESHCLOCK", Fixed(Weekends, 0, 0), "weekends 00:00:00",
         "REFRESHCLOCK"},
        {"sun 09:00 A,2,ON", Fixed(Sun, 9, 0), "sun 09:00", "A,2,ON"},
        {"Mon,Wed,Fri 23:59:59 A,2,ON", Fixed(Mon | Wed | Fri, 23, 59, 59), "Mon,Wed,Fri 23:59:59",
         "A,2,ON"},
        // A range runs forward through the week; ranges and days mix in a list.
        {"Fri-Mon 08:00 x", Fixed(Fri | Sat | Sun | Mon, 8, 0), "Fri-Mon 08:00", "x"},
        {"Sun,Wed-Fri 08:00 x", Fixed(Sun | Wed | 16 | Fri, 8, 0), "Sun,Wed-Fri 08:00", "x"},
        {"DAILY SUNSET A,3,ON", Sunny(EveryDay, ScheduleTime::Sunset), "DAILY SUNSET", "A,3,ON"},
        {"daily sunset+30 A,3,ON", Sunny(EveryDay, ScheduleTime::Sunset, 30), "daily sunset+30",
         "A,3,ON"},
        {"daily sunrise-15 A,3,OFF", Sunny(EveryDay, ScheduleTime::Sunrise, -15),
         "daily sunrise-15", "A,3,OFF"},
        {"daily dawn A,3,OFF", Sunny(EveryDay, ScheduleTime::Dawn), "daily dawn", "A,3,OFF"},
        {"daily dusk-720 A,3,ON", Sunny(EveryDay, ScheduleTime::Dusk, -720), "daily dusk-720",
         "A,3,ON"},
        {"daily 12:00 random 10 A,4,ON", With(Fixed(EveryDay, 12, 0), 10), "daily 12:00 random 10",
         "A,4,ON"},
        {"daily dusk dates 11-01..03-31 random 20 A,4,ON",
         With(Sunny(EveryDay, ScheduleTime::Dusk), 20, DateRange{{11, 1}, {3, 31}}),
         "daily dusk dates 11-01..03-31 random 20", "A,4,ON"},
        {"daily 06:00 dates 02-29..02-29 x",
         With(Fixed(EveryDay, 6, 0), 0, DateRange{{2, 29}, {2, 29}}),
         "daily 06:00 dates 02-29..02-29", "x"},
        // A word is an option only with its value after it: the rest is the command.
        {"daily 19:00 random lights", Fixed(EveryDay, 19, 0), "daily 19:00", "random lights"},
        {"daily 19:00 random 5 random 5", With(Fixed(EveryDay, 19, 0), 5), "daily 19:00 random 5",
         "random 5"},
        {"daily 19:00 dates to remember", Fixed(EveryDay, 19, 0), "daily 19:00",
         "dates to remember"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto parsed = ParseScheduleLine(" Porch test ", c.value);
        ASSERT_TRUE(parsed.entry) << parsed.error;
        EXPECT_EQ(parsed.entry->name, "Porch test");
        EXPECT_EQ(parsed.entry->when, c.when);
        EXPECT_EQ(parsed.entry->whenText, c.whenText);
        EXPECT_EQ(parsed.entry->command, c.command);
    }
}

TEST(ScheduleEntry, NamesWhatIsWrongWithABadLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"someday 25:99 A,1,ON",
         "unknown day \"someday\" (daily, weekdays, weekends, Mon .. Sun, a list or a range)"},
        {"Mon,Fry 07:00 A,1,ON",
         "unknown day \"Fry\" (daily, weekdays, weekends, Mon .. Sun, a list or a range)"},
        {"Mon- 07:00 A,1,ON",
         "unknown day \"Mon-\" (daily, weekdays, weekends, Mon .. Sun, a list or a range)"},
        {"", "no days (daily, weekdays, weekends, Mon .. Sun, a list or a range)"},
        {"daily", "no time after \"daily\""},
        {"daily 25:99 A,1,ON", "time out of range \"25:99\""},
        {"daily 24:00 A,1,ON", "time out of range \"24:00\""},
        {"daily 12:60 A,1,ON", "time out of range \"12:60\""},
        {"daily 12:00:60 A,1,ON", "time out of range \"12:00:60\""},
        {"daily 7 A,1,ON", "unknown time \"7\" (HH:MM, HH:MM:SS, sunrise, sunset, dawn, dusk)"},
        {"daily 12:5:3:1 A,1,ON",
         "unknown time \"12:5:3:1\" (HH:MM, HH:MM:SS, sunrise, sunset, dawn, dusk)"},
        {"daily 123:00 A,1,ON",
         "unknown time \"123:00\" (HH:MM, HH:MM:SS, sunrise, sunset, dawn, dusk)"},
        {"daily -1:00 A,1,ON",
         "unknown time \"-1:00\" (HH:MM, HH:MM:SS, sunrise, sunset, dawn, dusk)"},
        {"daily sunset30 A,1,ON", "bad offset \"30\" after sunset (+N or -N minutes)"},
        {"daily sunset+ A,1,ON", "bad offset \"+\" after sunset (+N or -N minutes)"},
        {"daily sunrise+721 A,1,ON", "offset \"+721\" out of range (up to 720 minutes)"},
        {"daily 12:00 random 721 A,1,ON", "random 721 out of range (up to 720 minutes)"},
        {"daily 12:00 dates 13-01..03-31 A,1,ON", "bad dates \"13-01..03-31\" (MM-DD..MM-DD)"},
        {"daily 12:00 dates 02-30..03-31 A,1,ON", "bad dates \"02-30..03-31\" (MM-DD..MM-DD)"},
        {"daily 12:00 dates 11-01.. A,1,ON", "bad dates \"11-01..\" (MM-DD..MM-DD)"},
        {"daily 12:00", "no command after the time"},
        {"daily 12:00 random 5 ", "no command after the time"},
    };
    for (const auto& [value, error] : cases) {
        SCOPED_TRACE(value);
        auto parsed = ParseScheduleLine("Broken", value);
        EXPECT_FALSE(parsed.entry);
        EXPECT_EQ(parsed.error, error);
    }
}

TEST(ScheduleEntry, AWhenAloneTakesNoCommand) {
    auto parsed = ParseScheduleWhen("daily sunset+30 random 5");
    ASSERT_TRUE(parsed.entry) << parsed.error;
    EXPECT_EQ(parsed.entry->when, With(Sunny(EveryDay, ScheduleTime::Sunset, 30), 5));
    EXPECT_EQ(ParseScheduleWhen("daily 12:00 A,1,ON").error,
              "unexpected \"A,1,ON\" after the time");
}

TEST(ScheduleEntry, ADateRangeMayRunOverTheYearEnd) {
    const DateRange winter{{11, 1}, {3, 31}};
    const DateRange june{{6, 1}, {6, 30}};
    const std::tuple<DateRange, MonthDay, bool> cases[] = {
        {winter, {11, 1}, true}, {winter, {12, 31}, true}, {winter, {1, 1}, true},
        {winter, {3, 31}, true}, {winter, {4, 1}, false},  {winter, {10, 31}, false},
        {june, {6, 1}, true},    {june, {6, 30}, true},    {june, {7, 1}, false},
        {june, {5, 31}, false},
    };
    for (const auto& [range, day, inside] : cases)
        EXPECT_EQ(range.contains(day), inside) << day.month << "-" << day.day;
}

} // namespace
} // namespace domira
