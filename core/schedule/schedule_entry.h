#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace domira {

inline constexpr const char* ScheduleSection = "Schedule";

// When in the day an entry runs: a local time of day, or an event of the sun on that day.
// Dawn and dusk are the civil twilight's (the sun 6 degrees below the horizon).
enum class ScheduleTime { Fixed, Sunrise, Sunset, Dawn, Dusk };

// Days of the week as bits: bit 0 Sunday .. bit 6 Saturday, so a LocalDateTime's weekday w is
// bit w - 1. The interfaces that keep timers of their own store a week the same way.
using DayMask = uint8_t;
inline constexpr DayMask EveryDay = 0x7f;
inline constexpr DayMask Weekdays = 0x3e; // Monday .. Friday
inline constexpr DayMask Weekends = 0x41; // Saturday, Sunday

struct MonthDay {
    int month = 1; // 1..12
    int day = 1;   // 1..31 (29 February allowed)
    auto operator<=>(const MonthDay&) const = default;
};

// The days of the year an entry runs on, both ends included. A range whose end comes before its
// start runs over the year end: 11-01..03-31 is the winter.
struct DateRange {
    MonthDay from;
    MonthDay to;
    bool contains(MonthDay day) const {
        return from <= to ? from <= day && day <= to : day >= from || day <= to;
    }
    bool operator==(const DateRange&) const = default;
};

// The WHEN of an entry, parsed. Limits of the values are those the parser accepts.
struct ScheduleWhen {
    DayMask days = EveryDay;
    ScheduleTime time = ScheduleTime::Fixed;
    int secondOfDay = 0;   // Fixed: 0 .. 86399, local time
    int offsetMinutes = 0; // sun events: sunset+30 is 30, sunrise-15 is -15; -720 .. 720
    int randomMinutes =
        0; // "random N": each day's time moved by up to N minutes either way; 0..720
    std::optional<DateRange> dates;

    bool followsTheSun() const { return time != ScheduleTime::Fixed; }
    bool runsOn(int weekday) const { return (days >> (weekday - 1)) & 1; } // 1 = Sunday
    bool operator==(const ScheduleWhen&) const = default;
};

inline constexpr int MaxOffsetMinutes = 720;
inline constexpr int MaxRandomMinutes = 720;

// One line of [Schedule]: "NAME=WHEN COMMAND", the texts as the user wrote them (blanks around
// them trimmed) and the WHEN parsed.
struct ScheduleEntry {
    std::string name;
    std::string whenText;
    std::string command; // what domira-ctl send takes: a command line, a directive, a user command
    ScheduleWhen when;
};

// An entry, or what is wrong with the line in a few words ("unknown day \"someday\"").
struct ParsedScheduleLine {
    std::optional<ScheduleEntry> entry;
    std::string error;
};

// Parses the value of a [Schedule] key: DAYS TIME [random N] [dates MM-DD..MM-DD] COMMAND.
// DAYS is daily, weekdays, weekends, a day (Mon .. Sun), a list (Mon,Wed,Fri) of days or ranges
// (Mon-Fri, Fri-Mon runs over the week end); TIME is HH:MM or HH:MM:SS, or sunrise, sunset,
// dawn or dusk with an optional offset in minutes (sunset+30). Words match without regard to
// case. The options come in either order, each once; what follows is the command, which the
// parser does not judge.
ParsedScheduleLine ParseScheduleLine(std::string_view name, std::string_view value);

// The WHEN alone, as ParseScheduleLine reads it, with no command after it.
ParsedScheduleLine ParseScheduleWhen(std::string_view when);

// "sunset", "sunrise" ...; "" for a fixed time.
std::string_view ScheduleTimeWord(ScheduleTime time);

} // namespace domira
