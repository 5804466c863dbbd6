#pragma once

#include <cstdint>

namespace domira {

struct LocalDateTime {
    int year = 2000;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 7; // 1 = Sunday .. 7 = Saturday
    int yearDay = 0; // 0 = 1 January

    double secondsSinceMidnight() const {
        return hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0;
    }
};

// The PC clock: local time of day, a monotonic clock for deadlines, a sleep that processes no
// events, and setting the time of day.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() = 0;
    // Milliseconds on a clock that only moves forward, whatever happens to the time of day;
    // deadlines are measured on it.
    virtual int64_t monotonicMs() = 0;
    // Blocks the thread without dispatching events.
    virtual void sleepMs(int ms) = 0;
    // Sets the PC's local time of day on today's date. Throws RunError on failure.
    virtual void setTimeOfDay(int hours, int minutes, int seconds) = 0;
};

} // namespace domira
