#include "core/schedule/time_zone.h"

#include <cstdio>
#include <ctime>

namespace domira {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

// The well-known days-from-civil arithmetic: years start in March, so the leap day is last.
int64_t DayNumber(int year, int month, int day) {
    const int64_t y = year - (month <= 2);
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate DateOfDay(int64_t dayNumber) {
    const int64_t z = dayNumber + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2));
    // 1 January 1970 was a Thursday.
    date.weekday = static_cast<int>(((dayNumber + 4) % 7 + 7) % 7) + 1;
    return date;
}

int64_t TimeZone::localDay(int64_t utcSeconds) const {
    return FloorDiv(utcSeconds + offsetAt(utcSeconds), 86400);
}

int TimeZone::localSecondOfDay(int64_t utcSeconds) const {
    const int64_t local = utcSeconds + offsetAt(utcSeconds);
    return static_cast<int>(local - FloorDiv(local, 86400) * 86400);
}

int64_t TimeZone::moment(int64_t day, int secondOfDay) const {
    const int64_t wanted = day * 86400 + secondOfDay; // the clock's reading, counted as if UTC
    // The offsets a day either side: a zone changes its offset at most once in between.
    const int64_t early = wanted - offsetAt(wanted - 86400);
    const int64_t late = wanted - offsetAt(wanted + 86400);
    auto shows = [&](int64_t utc) { return utc + offsetAt(utc); };
    const bool earlyFits = shows(early) == wanted, lateFits = shows(late) == wanted;
    if (earlyFits && lateFits)
        return early < late ? early : late;
    if (earlyFits || lateFits)
        return earlyFits ? early : late;
    // Skipped: the first moment whose reading is at or after the wanted one is the jump.
    int64_t low = early < late ? early : late, high = early < late ? late : early;
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (shows(mid) >= wanted)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

std::string TimeZone::text(int64_t utcSeconds) const {
    const CivilDate date = DateOfDay(localDay(utcSeconds));
    const int second = localSecondOfDay(utcSeconds);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month,
                  date.day, second / 3600, second / 60 % 60, second % 60);
    return buffer;
}

void SystemTimeZone::reread() {
    tzset();
}

int SystemTimeZone::offsetAt(int64_t utcSeconds) const {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    return static_cast<int>(local.tm_gmtoff);
}

} // namespace domira
