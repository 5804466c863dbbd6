#include "core/schedule/next_run.h"

#include "core/schedule/sun_times.h"

namespace domira {

namespace {

uint64_t Mix(uint64_t x) { // splitmix64's finaliser
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

uint64_t NameHash(const std::string& name) { // FNV-1a
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : name)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

constexpr int64_t LookAheadDays = 4 * 366 + 7;

bool Scheduled(const ScheduleWhen& when, int64_t day) {
    const CivilDate date = DateOfDay(day);
    if (!when.runsOn(date.weekday))
        return false;
    return !when.dates || when.dates->contains(MonthDay{date.month, date.day});
}

} // namespace

int RandomMove(const ScheduleEntry& entry, int64_t day, uint64_t seed) {
    const int span = entry.when.randomMinutes * 60;
    if (span == 0)
        return 0;
    const uint64_t r = Mix(seed ^ Mix(NameHash(entry.name) ^ static_cast<uint64_t>(day)));
    return static_cast<int>(r % static_cast<uint64_t>(2 * span + 1)) - span;
}

std::optional<ScheduleRun> RunOnDay(const ScheduleEntry& entry, int64_t day,
                                    const ScheduleClock& clock) {
    const ScheduleWhen& when = entry.when;
    if (!Scheduled(when, day))
        return std::nullopt;
    int64_t at = 0;
    if (when.followsTheSun()) {
        if (!clock.location)
            return std::nullopt;
        auto sun = SunEvent(when.time, *clock.location, day, clock.zone);
        if (!sun)
            return std::nullopt;
        at = *sun + when.offsetMinutes * 60;
    } else {
        at = clock.zone.moment(day, when.secondOfDay);
    }
    return ScheduleRun{at + RandomMove(entry, day, clock.seed), day};
}

NextRunResult NextRun(const ScheduleEntry& entry, int64_t after, int64_t ranThrough,
                      const ScheduleClock& clock) {
    NextRunResult result;
    // Offsets and random moves of up to 12 hours each may carry a day's run into the day
    // before or after, so the search starts two days back and, once a run is found, looks two
    // days further for an earlier one.
    const int64_t today = clock.zone.localDay(after);
    int64_t stopAfter = today + LookAheadDays;
    for (int64_t day = today - 2; day <= stopAfter; ++day) {
        if (day <= ranThrough)
            continue;
        std::optional<ScheduleRun> run = RunOnDay(entry, day, clock);
        if (!run) {
            if (!result.run && entry.when.followsTheSun() && Scheduled(entry.when, day) &&
                day >= today) {
                if (result.sunlessDays++ == 0)
                    result.firstSunlessDay = day;
            }
            continue;
        }
        if (run->at <= after)
            continue;
        if (!result.run || run->at < result.run->at)
            result.run = run;
        if (stopAfter > day + 2)
            stopAfter = day + 2;
    }
    return result;
}

} // namespace domira
