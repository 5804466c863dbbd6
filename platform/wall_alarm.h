#pragma once

#include <cstdint>
#include <functional>

namespace domira {

// An alarm on the time of day, not on the monotonic clock the timers use: it goes off when the
// time of day reaches its moment, also after the PC slept through it, and tells when the time of
// day was set. The schedule sleeps on it until its next entry is due.
class WallAlarm {
public:
    virtual ~WallAlarm() = default;
    // The time of day, ms since 1970 UTC.
    virtual int64_t wallMs() = 0;
    // onDue comes once, on the event loop, when the time of day reaches atMs (at once when it
    // has); a new arming replaces the old.
    virtual void armAt(int64_t atMs) = 0;
    // No onDue until the next arming; onClockSet still comes.
    virtual void disarm() = 0;

    std::function<void()> onDue;
    // The time of day was set, a step of the clock: what was planned on it is planned anew.
    std::function<void()> onClockSet;
};

} // namespace domira
