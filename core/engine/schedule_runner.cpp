#include "core/engine/schedule_runner.h"

#include "core/engine/command_interface.h"
#include "core/engine/command_processor.h"
#include "core/engine/domira.h"
#include "core/engine/transmission_log.h"
#include "core/x10/text_case.h"

#include <algorithm>

namespace domira {

namespace {

// A command with a comma or an "=" goes to the processor as it stands; so does a directive's word.
bool IsCommandLineOrDirective(const std::string& command) {
    if (command.find(',') != std::string::npos || command.find('=') != std::string::npos)
        return true;
    return FindDirective(command) != nullptr;
}

bool SameName(const std::string& a, const std::string& b) {
    return AsciiUpper(a) == AsciiUpper(b);
}

std::string Minutes(int64_t seconds) {
    const int64_t minutes = (seconds + 30) / 60;
    if (seconds < 90)
        return std::to_string(seconds) + " s";
    return std::to_string(minutes) + " minutes";
}

} // namespace

void ScheduleRunner::start(const ProfileFile& settings, WallAlarm& alarm, const TimeZone& zone,
                           uint64_t seed) {
    zone_ = &zone;
    seed_ = seed;
    auto problem = [this](const std::string& text) {
        app_.transmissionLog.write(LogSource::Program, text);
    };
    location_ = ReadLocation(settings, problem);
    std::vector<std::string> namesOff = app_.modules.scheduleEntriesOff();
    for (ScheduleEntry& entry : ReadSchedule(settings, location_, problem)) {
        Planned p;
        p.kind =
            IsCommandLineOrDirective(entry.command) ? CommandKind::Line : CommandKind::UserCommand;
        if (p.kind == CommandKind::UserCommand && !userCommandLine(entry.command)) {
            problem("[Schedule] " + entry.name + "=" + entry.whenText + " " + entry.command +
                    ": unknown user command \"" + entry.command +
                    "\" (a command line has commas: A,3,ON); line ignored");
            continue;
        }
        auto off = std::find_if(namesOff.begin(), namesOff.end(),
                                [&](const std::string& n) { return SameName(n, entry.name); });
        if (off != namesOff.end()) {
            p.on = false;
            namesOff.erase(off);
        }
        p.entry = std::move(entry);
        entries_.push_back(std::move(p));
    }
    otherNamesOff_ = std::move(namesOff);
    alarm_ = &alarm;
    alarm.onDue = [this] { due(); };
    alarm.onClockSet = [this] { clockSet(); };
    const int64_t now = nowSeconds();
    for (Planned& p : entries_)
        plan(p, now);
    arm();
}

int64_t ScheduleRunner::nowSeconds() const {
    const int64_t ms = alarm_->wallMs();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

ScheduleClock ScheduleRunner::clock() const {
    return ScheduleClock{*zone_, location_, seed_};
}

void ScheduleRunner::plan(Planned& p, int64_t after) {
    NextRunResult next = NextRun(p.entry, after, p.ranThrough, clock());
    p.next = next.run;
    if (next.sunlessDays > 0 && next.firstSunlessDay != p.toldSunlessFrom) {
        p.toldSunlessFrom = next.firstSunlessDay;
        const std::string word(ScheduleTimeWord(p.entry.when.time));
        const std::string from = zone_->text(zone_->moment(next.firstSunlessDay, 0)).substr(0, 10);
        note(p, "no " + word + " here from " + from + " for " + std::to_string(next.sunlessDays) +
                    " of its days; skipped until " +
                    (p.next ? zone_->text(p.next->at) : std::string("further notice")));
    } else if (!p.next && p.on) {
        note(p, "will not run in the next four years");
    }
}

void ScheduleRunner::due() {
    const int64_t now = nowSeconds();
    for (Planned& p : entries_) {
        if (!p.on || !p.next || p.next->at > now)
            continue;
        const int64_t late = now - p.next->at;
        if (late <= LateRunLimitSeconds)
            run(p, late);
        else
            note(p, "missed by " + Minutes(late) + " (the PC slept or its clock was set); " +
                        "skipped, next run follows");
        p.ranThrough = p.next->day;
        plan(p, now);
    }
    arm();
}

void ScheduleRunner::clockSet() {
    SystemTimeZone::reread();
    const int64_t now = nowSeconds();
    const int64_t today = zone_->localDay(now);
    for (Planned& p : entries_) {
        // Put back by more than a day, the days already run come again.
        if (p.ranThrough > today + 1)
            p.ranThrough = INT64_MIN;
        // What fell due by the step runs late or is skipped, as after a suspend.
        if (p.next && p.next->at <= now && p.on)
            continue;
        plan(p, now);
    }
    due();
}

void ScheduleRunner::arm() {
    std::optional<int64_t> at = nextDueMs();
    if (at)
        alarm_->armAt(*at);
    else
        alarm_->disarm();
    for (const auto& observer : planObservers)
        observer();
}

std::optional<int64_t> ScheduleRunner::nextDueMs() const {
    std::optional<int64_t> first;
    for (const Planned& p : entries_)
        if (p.on && p.next && (!first || p.next->at < *first))
            first = p.next->at;
    if (!first)
        return std::nullopt;
    return *first * 1000;
}

void ScheduleRunner::run(const Planned& p, int64_t late) {
    // The interface runs it by its own clock: not twice.
    if (StoredInInterface(app_, p.entry.name))
        return;
    if (late >= LateNoteSeconds)
        note(p, "runs " + Minutes(late) + " late (the PC slept or its clock was set)");
    if (p.kind == CommandKind::Line) {
        ExecuteFromBus(app_, p.entry.command, CommandSource::Schedule, p.entry.name);
        return;
    }
    // A user command is looked up when it runs: the menu builder may have changed it.
    std::optional<std::string> line = userCommandLine(p.entry.command);
    if (!line) {
        note(p, "user command \"" + p.entry.command + "\" is gone; skipped");
        return;
    }
    app_.commandQueue.append(*line, CommandSource::Schedule, p.entry.name);
}

void ScheduleRunner::note(const Planned& p, const std::string& text) {
    app_.transmissionLog.write(LogSource::Schedule, text, p.entry.name);
}

std::optional<std::string> ScheduleRunner::userCommandLine(const std::string& description) const {
    for (const std::string& line : app_.userCommands.lines) {
        const std::string desc = line.substr(0, line.find('~'));
        if (!desc.empty() && line.find('~') != std::string::npos && SameName(desc, description))
            return line;
    }
    return std::nullopt;
}

std::vector<ScheduleRow> ScheduleRunner::rows() const {
    std::vector<ScheduleRow> rows;
    for (const Planned& p : entries_)
        rows.push_back(
            {p.entry.name, p.on && p.next && zone_ ? zone_->text(p.next->at) : std::string("-"),
             p.entry.whenText, p.entry.command, p.on, StoredInInterface(app_, p.entry.name)});
    return rows;
}

bool ScheduleRunner::setOn(const std::string& name, bool on) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Planned& p) { return SameName(p.entry.name, name); });
    if (it == entries_.end())
        return false;
    if (it->on == on)
        return true;
    it->on = on;
    note(*it, on ? "switched on" : "switched off");
    saveSwitches();
    if (!alarm_)
        return true;
    if (on)
        plan(*it, nowSeconds());
    arm();
    return true;
}

void ScheduleRunner::saveSwitches() {
    std::vector<std::string> names = otherNamesOff_;
    for (const Planned& p : entries_)
        if (!p.on)
            names.push_back(p.entry.name);
    app_.modules.setScheduleEntriesOff(std::move(names));
}

} // namespace domira
