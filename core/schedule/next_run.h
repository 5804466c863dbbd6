#pragma once

#include "core/schedule/schedule_entry.h"
#include "core/schedule/schedule_list.h"
#include "core/schedule/time_zone.h"

#include <cstdint>
#include <optional>

namespace domira {

// What the times of entries are reckoned with. The seed makes the random moves: each entry's
// move on each day follows from it, so the time shown as next is the time it runs.
struct ScheduleClock {
    const TimeZone& zone;
    std::optional<Location> location;
    uint64_t seed = 0;
};

// One time an entry runs.
struct ScheduleRun {
    int64_t at = 0;  // seconds since 1970 UTC
    int64_t day = 0; // the local day it belongs to (its sunset's day, before offsets and moves)
};

// The moment the entry runs on a local day, its offset and random move included; nothing when it
// does not run that day (not one of its days, outside its dates, no such sun event).
std::optional<ScheduleRun> RunOnDay(const ScheduleEntry& entry, int64_t day,
                                    const ScheduleClock& clock);

// The random move of an entry on a day, in seconds, -N*60 .. N*60.
int RandomMove(const ScheduleEntry& entry, int64_t day, uint64_t seed);

// The first run after `after` (seconds since 1970 UTC, not included) that belongs to a day after
// `ranThrough` (so an entry runs once a day, also when the clock is put back). Looks four years
// ahead, far enough for 29 February; nothing when the entry will not run in that time.
// sunlessDays counts the days of the entry skipped on the way for want of its sun event.
struct NextRunResult {
    std::optional<ScheduleRun> run;
    int sunlessDays = 0;
    int64_t firstSunlessDay = 0;
};
NextRunResult NextRun(const ScheduleEntry& entry, int64_t after, int64_t ranThrough,
                      const ScheduleClock& clock);

} // namespace domira
