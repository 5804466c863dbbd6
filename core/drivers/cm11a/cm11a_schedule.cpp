#include "core/drivers/cm11a/cm11a_schedule.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace domira::cm11a {

namespace {

constexpr int64_t SecondsPerDay = 86400;

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

int DaysInYear(int year) {
    return static_cast<int>(DayNumber(year + 1, 1, 1) - DayNumber(year, 1, 1));
}

// One run of days with the same stored time (a fixed time), or times close enough to one.
struct Stretch {
    int first = 0;
    int last = 0;
    int low = 0;
    int high = 0;
};

// Cuts the year's events of one weekday mask into stretches. A day of the mask without an
// event ends a stretch (the timer must not run then); days outside the mask run nothing
// whatever the timer covers.
std::vector<Stretch> Stretches(const std::vector<std::optional<int>>& minuteOnDay,
                               const std::vector<int>& weekdayOf, DayMask mask, int window) {
    std::vector<Stretch> out;
    std::optional<Stretch> open;
    for (int d = 0; d < static_cast<int>(minuteOnDay.size()); ++d) {
        if (!((mask >> weekdayOf[static_cast<size_t>(d)]) & 1))
            continue;
        const std::optional<int>& m = minuteOnDay[static_cast<size_t>(d)];
        if (!m) {
            if (open)
                out.push_back(*open);
            open.reset();
            continue;
        }
        if (open && std::max(open->high, *m) - std::min(open->low, *m) <= window) {
            open->last = d;
            open->low = std::min(open->low, *m);
            open->high = std::max(open->high, *m);
            continue;
        }
        if (open)
            out.push_back(*open);
        open = Stretch{d, d, *m, *m};
    }
    if (open)
        out.push_back(*open);
    return out;
}

bool Security(const ScheduleWhen& when) {
    return when.randomMinutes >= SecurityHalfSpread;
}

// The timers of one entry, their macro still to be set.
std::vector<Timer> TimersOf(const ScheduleEntry& entry, const StoreClock& clock) {
    const int year = clock.year;
    const int days = DaysInYear(year);
    const int64_t jan1 = DayNumber(year, 1, 1);
    std::vector<int> weekdayOf(static_cast<size_t>(days));
    for (int d = 0; d < days; ++d)
        weekdayOf[static_cast<size_t>(d)] = static_cast<int>(((jan1 + d) % 7 + 11) % 7);
    const bool security = Security(entry.when);
    const int64_t earlier = security ? SecurityHalfSpread * 60 : 0;
    // By how many days the interface's clock moved the event (-1, 0, 1): each group keeps its
    // own weekday mask, so a time near midnight that standard time puts on the day before in
    // summer does not break the winter's stretches.
    std::map<int, std::vector<std::optional<int>>> groups;
    for (int64_t civil = jan1 - 1; civil <= jan1 + days; ++civil) {
        const CivilDate date = DateOfDay(civil);
        const int y = date.year, mo = date.month, da = date.day;
        if (!entry.when.runsOn(date.weekday))
            continue;
        if (entry.when.dates && !entry.when.dates->contains(MonthDay{mo, da}))
            continue;
        std::optional<int64_t> at = clock.firing(entry, y, mo, da);
        if (!at)
            continue;
        int64_t local = *at - earlier + clock.standardOffset;
        int64_t day = FloorDiv(local, SecondsPerDay);
        int index = static_cast<int>(day - jan1);
        if (index < 0 || index >= days)
            continue;
        auto& events = groups[static_cast<int>(day - civil)];
        events.resize(static_cast<size_t>(days));
        auto& slot = events[static_cast<size_t>(index)];
        if (!slot)
            slot = static_cast<int>((local - day * SecondsPerDay) / 60);
    }
    const int window = entry.when.followsTheSun() ? 2 * SunTolerance : 0;
    std::vector<Timer> timers;
    for (const auto& [shift, events] : groups) {
        DayMask mask = 0;
        for (int d = 0; d < days; ++d)
            if (events[static_cast<size_t>(d)])
                mask = static_cast<DayMask>(mask | 1 << weekdayOf[static_cast<size_t>(d)]);
        for (const Stretch& s : Stretches(events, weekdayOf, mask, window)) {
            Timer t;
            t.days = mask;
            t.firstDay = s.first;
            // A stretch to the year's end covers 31 December of a leap year too, so that a
            // year the PC sleeps through still runs it.
            t.lastDay = s.last == days - 1 ? LastYearDay : s.last;
            t.start = TimerEvent{(s.low + s.high) / 2, security, 0};
            timers.push_back(t);
        }
    }
    std::sort(timers.begin(), timers.end(), [](const Timer& a, const Timer& b) {
        return std::tie(a.firstDay, a.start.minuteOfDay) <
               std::tie(b.firstDay, b.start.minuteOfDay);
    });
    return timers;
}

bool SameTimers(const std::vector<Timer>& a, const std::vector<Timer>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].days != b[i].days || a[i].firstDay != b[i].firstDay ||
            a[i].lastDay != b[i].lastDay || a[i].start.minuteOfDay != b[i].start.minuteOfDay ||
            a[i].start.security != b[i].start.security)
            return false;
    return true;
}

MacroElement ElementOf(const X10Command& c) {
    MacroElement e;
    e.house = c.house;
    e.function = c.function;
    // House-wide functions need no address; a command without a unit goes to unit 1, as the
    // interface sends one typed at the PC.
    const bool houseWide = c.function == 0 || c.function == 1 || c.function == 6;
    e.devices = houseWide && c.unit < 0 ? 0 : DeviceBit(c.unit < 0 ? 0 : c.unit);
    if (c.function == 4 || c.function == 5)
        e.dim = std::clamp<int>(c.level < 0 ? 0 : c.level, 0, 22);
    return e;
}

} // namespace

InterfaceTime InterfaceTimeAt(int64_t utcSeconds, int standardOffset) {
    const int64_t local = utcSeconds + standardOffset;
    const int64_t days = FloorDiv(local, SecondsPerDay);
    InterfaceTime t;
    t.year = DateOfDay(days).year;
    t.yearDay = static_cast<int>(days - DayNumber(t.year, 1, 1));
    t.weekday = static_cast<int>(((days % 7) + 11) % 7);
    t.minute = static_cast<int>((local - days * SecondsPerDay) / 60);
    return t;
}

int StandardOffset(const TimeZone& zone, int year) {
    const int64_t january = DayNumber(year, 1, 15) * SecondsPerDay;
    const int64_t july = DayNumber(year, 7, 15) * SecondsPerDay;
    return std::min(zone.offsetAt(january), zone.offsetAt(july));
}

StoreClock ClockForYear(int year, const ScheduleClock& clock) {
    StoreClock c;
    c.year = year;
    c.standardOffset = StandardOffset(clock.zone, year);
    c.firing = [&clock](const ScheduleEntry& entry, int y, int m, int d) -> std::optional<int64_t> {
        ScheduleEntry steady = entry;
        steady.when.randomMinutes = 0;
        std::optional<ScheduleRun> run = RunOnDay(steady, DayNumber(y, m, d), clock);
        if (!run)
            return std::nullopt;
        return run->at;
    };
    return c;
}

std::string WhyNotStorable(const ScheduleEntry& entry) {
    const int n = entry.when.randomMinutes;
    if (n > 0 && n < SecurityHalfSpread)
        return "random under " + std::to_string(SecurityHalfSpread) +
               " minutes: the interface moves a time by 0 to 60 minutes";
    return {};
}

StoredPlan PlanProgram(const std::vector<StorableEntry>& entries, const StoreClock& clock) {
    StoredPlan plan;
    // Entries whose timers are the same share them: one macro of several commands.
    struct Group {
        std::vector<Timer> timers;
        std::vector<std::string> names;
        std::vector<X10Command> commands;
    };
    std::vector<Group> groups;
    for (const StorableEntry& e : entries) {
        if (std::string why = WhyNotStorable(e.entry); !why.empty()) {
            plan.notStored.push_back({e.entry.name, why});
            continue;
        }
        std::vector<Timer> timers = TimersOf(e.entry, clock);
        if (timers.empty()) {
            plan.notStored.push_back({e.entry.name, "it does not run this year"});
            continue;
        }
        plan.stored.push_back(e.entry.name);
        auto same = std::find_if(groups.begin(), groups.end(), [&timers](const Group& g) {
            return SameTimers(g.timers, timers);
        });
        if (same != groups.end()) {
            same->names.push_back(e.entry.name);
            same->commands.push_back(e.command);
        } else {
            groups.push_back(Group{std::move(timers), {e.entry.name}, {e.command}});
        }
    }
    // One macro per group; timers of the same days and dates pair up as start and stop, which
    // the interface runs both only when their times differ.
    std::vector<Timer> singles;
    for (size_t g = 0; g < groups.size(); ++g) {
        Macro m;
        for (const X10Command& c : groups[g].commands)
            m.elements.push_back(ElementOf(c));
        plan.program.macros.push_back(m);
        plan.macroEntries.push_back(groups[g].names);
        plan.macroCommands.push_back(groups[g].commands);
        for (Timer t : groups[g].timers) {
            t.start.macro = static_cast<int>(g);
            singles.push_back(t);
        }
    }
    std::vector<bool> used(singles.size(), false);
    for (size_t i = 0; i < singles.size(); ++i) {
        if (used[i])
            continue;
        used[i] = true;
        Timer t = singles[i];
        for (size_t k = i + 1; k < singles.size(); ++k) {
            const Timer& o = singles[k];
            if (!used[k] && o.days == t.days && o.firstDay == t.firstDay &&
                o.lastDay == t.lastDay && o.start.minuteOfDay != t.start.minuteOfDay) {
                t.stop = o.start;
                used[k] = true;
                break;
            }
        }
        plan.program.timers.push_back(t);
    }
    return plan;
}

} // namespace domira::cm11a
