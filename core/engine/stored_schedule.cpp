#include "core/engine/stored_schedule.h"

#include "core/drivers/cm11a/cm11a_eeprom.h"
#include "core/drivers/cm11a/cm11a_interface.h"
#include "core/drivers/cm11a/cm11a_schedule.h"
#include "core/drivers/interface_traits.h"
#include "core/engine/command_interface.h"
#include "core/engine/command_processor.h"
#include "core/engine/domira.h"
#include "core/engine/transmission_log.h"
#include "core/schedule/schedule_list.h"
#include "core/schedule/time_zone.h"
#include "core/x10/command_parser.h"
#include "core/x10/text_case.h"
#include "platform/profile_file.h"
#include "platform/small_file.h"

#include <algorithm>
#include <sstream>

namespace domira {

namespace {

constexpr size_t MaxStoredFileBytes = 256 * 1024;
const std::string UploadText = "Upload Schedule";

std::string Hex(const std::vector<uint8_t>& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += Digits[b >> 4];
        out += Digits[b & 0x0F];
    }
    return out;
}

std::optional<std::vector<uint8_t>> FromHex(std::string_view text) {
    if (text.size() % 2)
        return std::nullopt;
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}

void Log(Domira& app, const std::string& text) {
    app.transmissionLog.write(LogSource::Program, text);
}

// An entry's command as the interface can run it: an X10 command line, or a user command
// that is one. A directive or anything else runs on the PC only.
std::optional<X10Command> CommandOf(const Domira& app, const std::string& command) {
    const CommandSet set = TraitsOf(app.state.interfaceType).commands;
    std::string text = UpperCommand(command);
    if (text.find(',') != std::string::npos) {
        std::replace(text.begin(), text.end(), ',', '~');
        return ParseX10Command("~" + text, set);
    }
    for (const std::string& line : app.userCommands.lines) {
        std::string desc = line.substr(0, line.find('~'));
        if (AsciiUpper(desc) == AsciiUpper(command))
            return ParseX10Command(line, set);
    }
    return std::nullopt;
}

struct Build {
    std::vector<cm11a::StorableEntry> entries;
    cm11a::StoredPlan plan;
    cm11a::Image image;
    int year = 0;
};

Build BuildFromSettings(Domira& app) {
    Build b;
    ProfileFile settings(app.state.iniPath);
    auto problem = [&app](const std::string& text) { Log(app, text); };
    std::optional<Location> location = ReadLocation(settings, problem);
    std::vector<cm11a::StorableEntry> storable;
    const std::vector<std::string> off = app.modules.scheduleEntriesOff();
    for (ScheduleEntry& e : ReadSchedule(settings, location, problem)) {
        // Switched off, it must not run in the interface either.
        if (std::any_of(off.begin(), off.end(),
                        [&e](const std::string& n) { return AsciiUpper(n) == AsciiUpper(e.name); }))
            continue;
        std::optional<X10Command> c = CommandOf(app, e.command);
        if (!c) {
            b.plan.notStored.push_back({e.name, "its command is no X10 command"});
            continue;
        }
        storable.push_back(cm11a::StorableEntry{std::move(e), *c});
    }
    SystemTimeZone zone;
    ScheduleClock clock{zone, location, 0};
    b.year = app.platform.clock.now().year;
    std::vector<cm11a::StoredPlan::Refused> early = b.plan.notStored;
    b.plan = cm11a::PlanProgram(storable, cm11a::ClockForYear(b.year, clock));
    b.plan.notStored.insert(b.plan.notStored.begin(), early.begin(), early.end());
    b.entries = std::move(storable);
    b.image = cm11a::BuildImage(b.plan.program);
    return b;
}

StoredSchedule RecordOf(const Build& b, int interfaceType) {
    StoredSchedule s;
    s.interfaceType = interfaceType;
    s.year = b.year;
    s.image = b.image.bytes;
    for (size_t m = 0; m < b.plan.macroEntries.size(); ++m) {
        StoredSchedule::Macro macro;
        macro.address = b.image.macroAddress[m];
        for (const std::string& name : b.plan.macroEntries[m]) {
            auto e = std::find_if(b.entries.begin(), b.entries.end(),
                                  [&name](const auto& x) { return x.entry.name == name; });
            macro.entries.push_back({name, e != b.entries.end() ? e->entry.command : ""});
        }
        s.macros.push_back(std::move(macro));
    }
    return s;
}

void Save(Domira& app, const StoredSchedule& stored) {
    std::string problem;
    if (!ReplaceFile(StoredSchedulePath(app.state.iniPath), StoredScheduleText(stored), problem))
        Log(app, "The stored schedule's record was not saved: " + problem);
}

std::string Entries(size_t n) {
    return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

std::string Percent(int used, int capacity) {
    return std::to_string((used * 100 + capacity / 2) / capacity) + " %";
}

} // namespace

bool StoredSchedule::holds(std::string_view entryName) const {
    // Names are told apart without regard to case, as domira-ctl schedule takes them.
    const std::string wanted = AsciiUpper(std::string(entryName));
    for (const Macro& m : macros)
        for (const Entry& e : m.entries)
            if (AsciiUpper(e.name) == wanted)
                return true;
    return false;
}

const StoredSchedule::Macro* StoredSchedule::macroAt(int address) const {
    for (const Macro& m : macros)
        if (m.address == address)
            return &m;
    return nullptr;
}

std::string StoredSchedulePath(const std::string& settingsPath) {
    size_t slash = settingsPath.rfind('/');
    return (slash == std::string::npos ? std::string() : settingsPath.substr(0, slash + 1)) +
           StoredScheduleFileName;
}

std::string StoredScheduleText(const StoredSchedule& s) {
    std::string text = std::string(StoredScheduleHeader) + "\n";
    text += "interface " + std::to_string(s.interfaceType) + "\n";
    text += "year " + std::to_string(s.year) + "\n";
    text += "image " + Hex(s.image) + "\n";
    for (const StoredSchedule::Macro& m : s.macros)
        for (const StoredSchedule::Entry& e : m.entries)
            text += "macro " + std::to_string(m.address) + " " + e.name + "=" + e.command + "\n";
    return text;
}

std::optional<StoredSchedule> ParseStoredSchedule(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string line;
    if (!std::getline(in, line) || line != StoredScheduleHeader)
        return std::nullopt;
    StoredSchedule s;
    while (std::getline(in, line)) {
        if (line.rfind("interface ", 0) == 0) {
            s.interfaceType = std::atoi(line.c_str() + 10);
        } else if (line.rfind("year ", 0) == 0) {
            s.year = std::atoi(line.c_str() + 5);
        } else if (line.rfind("image ", 0) == 0) {
            std::optional<std::vector<uint8_t>> image = FromHex(line.substr(6));
            if (!image || image->size() > static_cast<size_t>(cm11a::EepromSize))
                return std::nullopt;
            s.image = *image;
        } else if (line.rfind("macro ", 0) == 0) {
            size_t space = line.find(' ', 6);
            size_t eq = line.find('=', space == std::string::npos ? line.size() : space);
            if (space == std::string::npos || eq == std::string::npos)
                return std::nullopt;
            int address = std::atoi(line.substr(6, space - 6).c_str());
            StoredSchedule::Entry e{line.substr(space + 1, eq - space - 1), line.substr(eq + 1)};
            auto m = std::find_if(s.macros.begin(), s.macros.end(),
                                  [address](const auto& x) { return x.address == address; });
            if (m == s.macros.end())
                s.macros.push_back({address, {e}});
            else
                m->entries.push_back(e);
        } else if (!line.empty()) {
            return std::nullopt;
        }
    }
    return s;
}

void LoadStoredSchedule(Domira& app) {
    BoundedRead file = ReadBoundedFile(StoredSchedulePath(app.state.iniPath), MaxStoredFileBytes);
    if (file.status != BoundedRead::Status::Read)
        return;
    if (std::optional<StoredSchedule> s = ParseStoredSchedule(file.text))
        app.storedSchedule = std::move(*s);
    else
        Log(app, "The stored schedule's record " + StoredSchedulePath(app.state.iniPath) +
                     " is damaged: every entry runs on the PC until the next upload");
}

namespace {

// Another model chosen since: what the old one holds runs on the PC again.
bool Holding(const Domira& app) {
    return !app.storedSchedule.empty() &&
           app.storedSchedule.interfaceType == app.state.interfaceType;
}

} // namespace

bool StoredInInterface(const Domira& app, std::string_view entryName) {
    return Holding(app) && app.storedSchedule.holds(entryName);
}

UploadOutcome UploadSchedule(Domira& app) {
    X10Interface& x10 = app.x10();
    const int capacity = x10.programCapacity();
    if (capacity <= 0)
        return {NotSupported, UploadText + ResultSuffix(NotSupported)};
    if (app.link.portError > 0)
        return {PortProblem, UploadText + ResultSuffix(PortProblem)};
    Build b = BuildFromSettings(app);
    for (const auto& refused : b.plan.notStored)
        Log(app, "Schedule entry \"" + refused.name +
                     "\" not stored in the interface: " + refused.why + "; it runs on the PC");
    if (b.image.used > capacity) {
        return {ProgramTooBig, UploadText + ": " + Entries(b.plan.stored.size()) + " need " +
                                   std::to_string(b.image.used) + " of " +
                                   std::to_string(capacity) + " bytes" +
                                   ResultSuffix(ProgramTooBig)};
    }
    Result rc = x10.storeProgram(b.image.bytes);
    if (rc != Ok) {
        // A part may have been written: what the interface runs now is not known, so the PC
        // runs every entry until an upload succeeds, which starts again from the first block.
        if (!app.storedSchedule.empty()) {
            app.storedSchedule = StoredSchedule{};
            Save(app, app.storedSchedule);
        }
        return {rc, UploadText + ": stopped, the interface holds part of it" + ResultSuffix(rc)};
    }
    app.storedSchedule = RecordOf(b, app.state.interfaceType);
    Save(app, app.storedSchedule);
    // Its timers run by its clock, which is now kept in standard time.
    UpdateInterfaceClockOffset(app);
    std::string clockNote;
    if (!app.storedSchedule.empty()) {
        if (!x10.clockSettable())
            x10.readClock(false);
        Result clock = x10.clockSettable() ? x10.setClock() : Result(StatusUnknown);
        if (clock != Ok)
            clockNote = ", clock not set (" + ResultSuffix(clock).substr(1) + ")";
    }
    return {Ok, UploadText + ": " + Entries(b.plan.stored.size()) + " stored, " +
                    std::to_string(b.image.used) + " of " + std::to_string(capacity) + " bytes (" +
                    Percent(b.image.used, capacity) + ")" + clockNote + ";OK"};
}

void UploadScheduleIfChanged(Domira& app) {
    if (!app.state.storeSchedule || app.x10().programCapacity() <= 0)
        return;
    Build b = BuildFromSettings(app);
    if (Holding(app) && b.image.bytes == app.storedSchedule.image &&
        b.year == app.storedSchedule.year)
        return;
    app.commandQueue.append(UploadScheduleDirective, CommandSource::Program);
}

void RenewStoredScheduleForTheYear(Domira& app) {
    StoredSchedule& s = app.storedSchedule;
    if (!app.state.storeSchedule || !Holding(app) || s.renewalQueued ||
        app.platform.clock.now().year <= s.year)
        return;
    s.renewalQueued = app.commandQueue.append(UploadScheduleDirective, CommandSource::Program);
}

void ScheduleEntrySwitched(Domira& app, const std::string& name, bool on) {
    if (app.state.storeSchedule) {
        UploadScheduleIfChanged(app);
        return;
    }
    if (!on && StoredInInterface(app, name))
        Log(app, "Schedule entry \"" + name +
                     "\" is switched off but stored in the interface, which runs it until the "
                     "schedule is uploaded again");
}

std::string StoredMacroRun(Domira& app, int address) {
    const StoredSchedule::Macro* macro = app.storedSchedule.macroAt(address);
    if (!macro)
        return "Stored macro run at address " + std::to_string(address) +
               ", not one of the stored schedule";
    std::string names;
    for (const StoredSchedule::Entry& e : macro->entries) {
        names += (names.empty() ? "" : ", ") + e.name;
        if (std::optional<X10Command> c = CommandOf(app, e.command))
            for (const PowerLineEvent& event : Cm11aSentEvents(*c))
                app.modules.table().sent(event);
    }
    return "Stored schedule ran " + names;
}

void UpdateInterfaceClockOffset(Domira& app) {
    if (!Holding(app)) {
        app.link.clockBehindMinutes = 0;
        return;
    }
    // The PC's own local time, taken as the zone places it.
    SystemTimeZone zone;
    const LocalDateTime local = app.platform.clock.now();
    const int64_t now = zone.moment(DayNumber(local.year, local.month, local.day),
                                    local.hour * 3600 + local.minute * 60 + local.second);
    app.link.clockBehindMinutes =
        static_cast<int>((zone.offsetAt(now) - cm11a::StandardOffset(zone, local.year)) / 60);
}

} // namespace domira
