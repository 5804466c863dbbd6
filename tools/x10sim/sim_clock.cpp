#include "tools/x10sim/sim_clock.h"

#include <array>
#include <cstdio>

namespace domira::x10sim {

std::tm SimClock::now() const {
    std::time_t t = std::time(nullptr) + static_cast<std::time_t>(offsetSeconds_);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

void SimClock::setTo(std::tm target) {
    target.tm_isdst = -1;
    std::time_t wanted = std::mktime(&target);
    offsetSeconds_ =
        static_cast<std::int64_t>(wanted) - static_cast<std::int64_t>(std::time(nullptr));
}

void SimClock::setTimeOfDay(int hours, int minutes, int seconds) {
    std::tm t = now();
    t.tm_hour = hours;
    t.tm_min = minutes;
    t.tm_sec = seconds;
    setTo(t);
}

void SimClock::setYearDay(int yearDay, int hours, int minutes, int seconds) {
    std::tm t = now();
    t.tm_mon = 0;
    t.tm_mday = 1 + yearDay; // mktime carries the surplus days into later months
    t.tm_hour = hours;
    t.tm_min = minutes;
    t.tm_sec = seconds;
    setTo(t);
}

void SimClock::setWeekday(int weekday, int hours, int minutes, int seconds) {
    std::tm t = now();
    int delta = ((weekday - t.tm_wday) % 7 + 7) % 7;
    if (delta > 3)
        delta -= 7;
    t.tm_mday += delta;
    t.tm_hour = hours;
    t.tm_min = minutes;
    t.tm_sec = seconds;
    setTo(t);
}

std::string timeText(int hours, int minutes, int seconds) {
    std::array<char, 16> buf{};
    std::snprintf(buf.data(), buf.size(), "%02d:%02d:%02d", hours, minutes, seconds);
    return buf.data();
}

std::string SimClock::describe() const {
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
    std::tm t = now();
    return timeText(t.tm_hour, t.tm_min, t.tm_sec) + " " +
           kDays.at(static_cast<std::size_t>(t.tm_wday)) + " yday " + std::to_string(t.tm_yday);
}

} // namespace domira::x10sim
