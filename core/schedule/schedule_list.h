#pragma once

#include "core/schedule/schedule_entry.h"
#include "platform/profile_file.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace domira {

inline constexpr const char* LocationSection = "Location";

// Where the house stands, for the sun's times: decimal degrees, north and east positive.
struct Location {
    double latitude = 0;
    double longitude = 0;
};

// [Location] Latitude= and Longitude=; nothing when either is missing, not a number or out of
// range (told to problem unless both are missing).
std::optional<Location> ReadLocation(const ProfileFile& settings,
                                     const std::function<void(const std::string&)>& problem);

// The entries of [Schedule], one key each: "Porch light=daily sunset A,3,ON". A bad line (its
// WHEN, no command, a sun time with no location, a name given twice) is told to problem in a
// sentence naming it and left out; the others load. Lines starting with ";" or "#" are
// comments. Only read: the save keeps the section byte for byte.
std::vector<ScheduleEntry> ReadSchedule(const ProfileFile& settings,
                                        const std::optional<Location>& location,
                                        const std::function<void(const std::string&)>& problem);

} // namespace domira
