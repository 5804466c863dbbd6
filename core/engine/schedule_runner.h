#pragma once

#include "core/schedule/next_run.h"
#include "core/schedule/schedule_entry.h"
#include "core/schedule/schedule_list.h"
#include "core/schedule/time_zone.h"
#include "platform/profile_file.h"
#include "platform/wall_alarm.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace domira {

struct Domira;

// One entry as domira-ctl schedule, the bus and the page show it.
struct ScheduleRow {
    std::string name;
    std::string next; // local time "YYYY-MM-DD HH:MM:SS", or "-" when it will not run
    std::string when;
    std::string command;
    bool on = true;
    bool stored = false; // in the interface, which runs it itself with the PC off
};

// A run missed by up to this much (the PC woke from a suspend, the clock was set forward) still
// runs, late, with a note in the log; one missed by more is skipped with one.
inline constexpr int64_t LateRunLimitSeconds = 5 * 60;
// A run this late or later says so in the log.
inline constexpr int64_t LateNoteSeconds = 5;

// The schedule at work: each entry of [Schedule] planned for its next run, the program asleep on
// the wall alarm until the first is due, then the entry's command queued with the schedule as
// its source and the entry as its origin, as a bus client's command is. Nothing polls.
class ScheduleRunner {
public:
    explicit ScheduleRunner(Domira& app) : app_(app) {}
    ScheduleRunner(const ScheduleRunner&) = delete;
    ScheduleRunner& operator=(const ScheduleRunner&) = delete;

    // Once, after the modules started (the state file says which entries are off): reads
    // [Location] and [Schedule], logs each bad line and leaves it out, plans the others and
    // sleeps on the alarm, which must outlive the application. The seed makes each day's
    // random moves.
    void start(const ProfileFile& settings, WallAlarm& alarm, const TimeZone& zone, uint64_t seed);
    bool started() const { return alarm_ != nullptr; }

    // The entries in the file's order.
    std::vector<ScheduleRow> rows() const;
    // Switches the entry named (without regard to case) off or on, kept in the state file; false
    // when there is no such entry.
    bool setOn(const std::string& name, bool on);
    // When the next entry is due, ms since 1970 UTC; nothing when none will run.
    std::optional<int64_t> nextDueMs() const;

    // Told after every change of plan: an entry ran or was skipped, switched, the clock set.
    std::vector<std::function<void()>> planObservers;

private:
    enum class CommandKind { Line, UserCommand };
    struct Planned {
        ScheduleEntry entry;
        CommandKind kind = CommandKind::Line;
        bool on = true;
        std::optional<ScheduleRun> next;
        // The last day it ran or was skipped: a day runs once, whatever the clock does after.
        int64_t ranThrough = INT64_MIN;
        int64_t toldSunlessFrom = INT64_MIN;
    };

    int64_t nowSeconds() const;
    ScheduleClock clock() const;
    void plan(Planned& p, int64_t after);
    void due();
    void clockSet();
    void arm();
    void run(const Planned& p, int64_t late);
    void note(const Planned& p, const std::string& text);
    void saveSwitches();
    std::optional<std::string> userCommandLine(const std::string& description) const;

    Domira& app_;
    WallAlarm* alarm_ = nullptr;
    const TimeZone* zone_ = nullptr;
    std::optional<Location> location_;
    uint64_t seed_ = 0;
    std::vector<Planned> entries_;
    // Names off in the state file that no entry has now: kept, so that an entry commented out
    // for a while comes back as it was.
    std::vector<std::string> otherNamesOff_;
};

} // namespace domira
