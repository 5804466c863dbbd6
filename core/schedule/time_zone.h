#pragma once

#include <cstdint>
#include <string>

namespace domira {

// Days since 1 January 1970 and back, on the proleptic Gregorian calendar.
int64_t DayNumber(int year, int month, int day);
struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;
    int weekday = 5; // 1 = Sunday .. 7 = Saturday, as LocalDateTime counts
};
CivilDate DateOfDay(int64_t dayNumber);

// The rules of local time: how far ahead of UTC the clocks are at a moment.
class TimeZone {
public:
    virtual ~TimeZone() = default;
    // Seconds east of UTC at utcSeconds (3600 for CET, 7200 for CEST).
    virtual int offsetAt(int64_t utcSeconds) const = 0;

    // The local date a moment falls on, as a day number.
    int64_t localDay(int64_t utcSeconds) const;
    // Seconds since the local midnight.
    int localSecondOfDay(int64_t utcSeconds) const;
    // The moment the clocks show secondOfDay on local day. A time the clocks skip that night
    // (the spring's lost hour) gives the moment they jump, the first time that exists after it;
    // a time they show twice (the autumn's repeated hour) gives the first.
    int64_t moment(int64_t day, int secondOfDay) const;
    // "YYYY-MM-DD HH:MM:SS" in local time.
    std::string text(int64_t utcSeconds) const;
};

// The system's time zone (TZ, else /etc/localtime), through the C library.
class SystemTimeZone : public TimeZone {
public:
    int offsetAt(int64_t utcSeconds) const override;
    // Reads the zone's rules again (after the clock or the zone changed).
    static void reread();
};

} // namespace domira
