#pragma once

#include "core/drivers/cm11a/cm11a_eeprom.h"
#include "core/schedule/next_run.h"
#include "core/schedule/schedule_entry.h"
#include "core/schedule/time_zone.h"
#include "core/x10/x10_command.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Schedule entries as the CM11A's own timers. The interface's clock knows no daylight saving,
// so it is kept in local standard time all year, and every stored time is reckoned in it: an
// entry at a fixed local time becomes one timer per stretch of the year with the same offset
// (a timer until the clocks go forward, one for the summer, one after), a sun time one timer
// per stretch of days over which that one time stays within SunTolerance of each day's event.
namespace domira::cm11a {

// Minutes a stored sun time may be off any day's own: the stretches are cut so that the time
// in their middle is this close to every day of them.
constexpr int SunTolerance = 8;
// The interface's random (security) mode adds 0 to 60 minutes; "random N" is stored so when N
// is at least this, as the time 30 minutes earlier.
constexpr int SecurityHalfSpread = 30;

// An entry the program would store, with its command in the CM11A's numbering.
struct StorableEntry {
    ScheduleEntry entry;
    X10Command command;
};

// The year the image is for and the time rules it is reckoned in.
struct StoreClock {
    int year = 2000;
    // Seconds east of UTC of the interface's clock: local standard time.
    int standardOffset = 0;
    // The moment (seconds since 1970, UTC) an entry runs on a local date without its random
    // move, or none (no sunset that day, a time the clocks skip and the zone does not place).
    std::function<std::optional<int64_t>(const ScheduleEntry&, int year, int month, int day)>
        firing;
};

struct StoredPlan {
    Program program;
    // For each macro of the program: the entries it runs, and their commands.
    std::vector<std::vector<std::string>> macroEntries;
    std::vector<std::vector<X10Command>> macroCommands;
    std::vector<std::string> stored; // the entries stored, in their order
    struct Refused {
        std::string name;
        std::string why;
    };
    std::vector<Refused> notStored;
};

// Seconds east of UTC of the zone's standard time in a year: the smaller of its offsets, so
// daylight saving is what it adds in either hemisphere.
int StandardOffset(const TimeZone& zone, int year);
// The year's reckoning on the program's own schedule clock: the entries' runs without their
// random moves, which the interface makes itself.
StoreClock ClockForYear(int year, const ScheduleClock& clock);

// Why an entry cannot be stored ("random under 30 minutes: ..."), empty when it can.
std::string WhyNotStorable(const ScheduleEntry& entry);

// The timers, and one macro per command, for the entries of one year.
StoredPlan PlanProgram(const std::vector<StorableEntry>& entries, const StoreClock& clock);

// The interface's clock for a moment: its year day, weekday (0 = Sunday) and minute of the day.
struct InterfaceTime {
    int year = 2000;
    int yearDay = 0;
    int weekday = 0;
    int minute = 0;
};
InterfaceTime InterfaceTimeAt(int64_t utcSeconds, int standardOffset);

} // namespace domira::cm11a
