#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace domira::x10sim {

// The interface's own clock: the host's local time plus an offset that clock settings move.
// The host clock itself is never touched.
class SimClock {
public:
    std::tm now() const;
    void setTimeOfDay(int hours, int minutes, int seconds);
    // Date given as a day of the current year, counted from 0 (1 January = 0).
    void setYearDay(int yearDay, int hours, int minutes, int seconds);
    // Date given only as a weekday (0 = Sunday): the nearest such day to the current date.
    void setWeekday(int weekday, int hours, int minutes, int seconds);
    std::string describe() const; // "13:25:40 Tue yday 299"

private:
    void setTo(std::tm target);
    std::int64_t offsetSeconds_ = 0;
};

std::string timeText(int hours, int minutes, int seconds); // "07:05:00"

} // namespace domira::x10sim
