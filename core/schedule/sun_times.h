#pragma once

#include "core/schedule/schedule_entry.h"
#include "core/schedule/schedule_list.h"
#include "core/schedule/time_zone.h"

#include <cstdint>
#include <optional>

namespace domira {

// The moment, in seconds since 1970 UTC, of a sun event on a local day at a location: sunrise
// and sunset when the sun's upper edge meets the horizon (its centre 50' below it, refraction
// included), dawn and dusk when its centre is 6 degrees below. Nothing when the sun does not
// cross that height that day: a polar day or night, or a white night for dawn and dusk.
std::optional<int64_t> SunEvent(ScheduleTime event, const Location& location, int64_t day,
                                const TimeZone& zone);

} // namespace domira
