#include "core/modules/rf_devices.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace domira {

namespace {

std::string Trim(const std::string& text) {
    size_t a = text.find_first_not_of(" \t");
    size_t b = text.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

std::vector<std::string> Fields(const std::string& value) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        fields.push_back(Trim(value.substr(start, comma - start)));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

constexpr int MaxQuietSeconds = 24 * 3600;

} // namespace

ModuleType TypeOf(RfDeviceKind kind) {
    switch (kind) {
    case RfDeviceKind::Motion:
        return ModuleType::Motion;
    case RfDeviceKind::Door:
        return ModuleType::Door;
    case RfDeviceKind::SecurityRemote:
        return ModuleType::SecurityRemote;
    }
    return ModuleType::Unknown;
}

std::string RfKindWord(RfDeviceKind kind) {
    return std::string(TypeWord(TypeOf(kind)));
}

std::optional<RfDeviceKind> ParseRfKindWord(const std::string& word) {
    for (RfDeviceKind k : {RfDeviceKind::Motion, RfDeviceKind::Door, RfDeviceKind::SecurityRemote})
        if (ParseTypeWord(word) == TypeOf(k))
            return k;
    return std::nullopt;
}

std::vector<RfDeviceDefinition>
ReadRfDeviceList(const ProfileFile& settings,
                 const std::function<void(const std::string&)>& problem) {
    std::vector<RfDeviceDefinition> devices;
    std::map<uint8_t, bool> seen;
    for (const std::string& key : settings.keys("Modules")) {
        auto id = rf::ParseSecurityAddress(key);
        if (!id)
            continue;
        std::string value = settings.read("Modules", key).value_or("");
        auto leaveOut = [&](const std::string& why) {
            if (problem)
                problem("[Modules] " + key + "=" + value + ": " + why + "; line ignored");
        };
        if (seen[*id]) {
            leaveOut("listed more than once");
            continue;
        }
        seen[*id] = true;
        std::vector<std::string> f = Fields(value);
        auto kind = ParseRfKindWord(f[0]);
        if (!kind) {
            leaveOut("unknown type (motion, door or securityremote)");
            continue;
        }
        RfDeviceDefinition d{*id, *kind, f.size() > 1 ? f[1] : "", 60};
        // As a module is, a device with no name is known by its address.
        if (d.name.empty())
            d.name = rf::SecurityAddress(*id);
        if (f.size() > 2 && *kind == RfDeviceKind::Motion) {
            int q = 0;
            auto [end, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), q);
            if (ec != std::errc() || end != f[2].data() + f[2].size() || q < 1 ||
                q > MaxQuietSeconds) {
                leaveOut("the quiet time is 1 to 86400 seconds");
                continue;
            }
            d.quietSeconds = q;
        }
        devices.push_back(d);
    }
    return devices;
}

std::string RfEventWord(rf::SecurityAction action) {
    switch (action) {
    case rf::SecurityAction::Arm:
        return "arm";
    case rf::SecurityAction::ArmHome:
        return "armhome";
    case rf::SecurityAction::Disarm:
        return "disarm";
    case rf::SecurityAction::Panic:
        return "panic";
    case rf::SecurityAction::LightsOn:
        return "lightson";
    case rf::SecurityAction::LightsOff:
        return "lightsoff";
    default:
        return {};
    }
}

void RfDeviceTable::setDevices(const std::vector<RfDeviceDefinition>& devices) {
    std::map<uint8_t, Entry> next;
    for (const RfDeviceDefinition& d : devices) {
        Entry e;
        auto old = entries_.find(d.id);
        if (old != entries_.end() && old->second.state.device.kind == d.kind)
            e = std::move(old->second);
        e.state.device = d;
        next[d.id] = std::move(e);
    }
    entries_ = std::move(next);
}

void RfDeviceTable::heard(const rf::RfMessage& m) {
    if (m.kind != rf::RfMessage::Kind::Security)
        return;
    auto it = entries_.find(m.security.id);
    if (it == entries_.end())
        return;
    Entry& e = it->second;
    RfDeviceState& s = e.state;
    s.lastHeard = clock_.now();
    bool wasLow = s.lowBattery;
    s.lowBattery = m.security.lowBattery;
    bool alert = m.security.action == rf::SecurityAction::Alert;
    bool normal = m.security.action == rf::SecurityAction::Normal;
    if (alert)
        s.lastAlert = s.lastHeard;
    std::string state = s.state;
    switch (s.device.kind) {
    case RfDeviceKind::Motion:
        if (alert) {
            state = "on";
            armQuiet(e, s.device.quietSeconds * 1000LL);
        } else if (normal) {
            state = "off";
            if (e.quiet)
                e.quiet->setPeriod(0);
        }
        break;
    case RfDeviceKind::Door:
        if (alert || normal)
            state = alert ? "open" : "closed";
        break;
    case RfDeviceKind::SecurityRemote:
        break; // only events
    }
    std::string event = RfEventWord(m.security.action);
    if (s.device.kind == RfDeviceKind::SecurityRemote && !event.empty())
        s.lastButton = event;
    bool changed = state != s.state || wasLow != s.lowBattery;
    if (state != s.state)
        s.since = s.lastHeard;
    s.state = state;
    if (s.lowBattery && !wasLow && onLowBattery)
        onLowBattery(s);
    if (changed)
        for (auto& observer : changeObservers)
            observer(s, "heard");
    if (!event.empty())
        for (auto& observer : eventObservers)
            observer(s, event);
}

void RfDeviceTable::quietOver(uint8_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    it->second.quiet->setPeriod(0);
    RfDeviceState& s = it->second.state;
    if (s.state != "on")
        return;
    s.state = "off";
    s.since = clock_.now();
    for (auto& observer : changeObservers)
        observer(s, "quiet");
}

void RfDeviceTable::armQuiet(Entry& e, int64_t ms) {
    if (!e.quiet) {
        e.quiet = timers_.createTimer();
        uint8_t id = e.state.device.id;
        e.quiet->onTick = [this, id] { quietOver(id); };
    }
    e.quiet->setPeriod(0);
    // A timer's period is at least a millisecond.
    e.quiet->setPeriod(static_cast<int>(std::max<int64_t>(ms, 1)));
}

void RfDeviceTable::restore(const RfDeviceState& saved) {
    auto it = entries_.find(saved.device.id);
    if (it == entries_.end() || it->second.state.device.kind != saved.device.kind)
        return;
    Entry& e = it->second;
    RfDeviceDefinition definition = e.state.device;
    e.state = saved;
    e.state.device = definition;
    RfDeviceState& s = e.state;
    if (s.device.kind != RfDeviceKind::Motion || s.state != "on")
        return;
    int64_t quietMs = s.device.quietSeconds * 1000LL;
    int64_t left = quietMs;
    if (s.lastAlert)
        left = quietMs - (LocalSeconds(clock_.now()) - LocalSeconds(*s.lastAlert)) * 1000;
    if (left > quietMs)
        left = quietMs; // an alert "in the future": the clock was set back
    if (left > 0) {
        armQuiet(e, left);
        return;
    }
    s.state = "off";
    s.since = clock_.now();
    for (auto& observer : changeObservers)
        observer(s, "quiet");
}

int64_t LocalSeconds(const LocalDateTime& t) {
    // Days from the civil date (proleptic Gregorian), March-based years.
    int64_t y = t.year - (t.month <= 2 ? 1 : 0);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t mp = (t.month + 9) % 12;
    int64_t doy = (153 * mp + 2) / 5 + t.day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string StampText(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year % 10000, t.month % 100,
                  t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
    return text;
}

std::optional<LocalDateTime> ParseStamp(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS, every field its digits.
    static constexpr std::string_view Form = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != Form.size())
        return std::nullopt;
    for (size_t i = 0; i < Form.size(); ++i)
        if (Form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                           : text[i] != Form[i])
            return std::nullopt;
    auto number = [&](size_t at, size_t length) {
        int n = 0;
        for (size_t i = at; i < at + length; ++i)
            n = n * 10 + (text[i] - '0');
        return n;
    };
    LocalDateTime t;
    t.year = number(0, 4);
    t.month = number(5, 2);
    t.day = number(8, 2);
    t.hour = number(11, 2);
    t.minute = number(14, 2);
    t.second = number(17, 2);
    static constexpr int Days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > Days[t.month - 1] || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

std::vector<RfDeviceState> RfDeviceTable::devices() const {
    std::vector<RfDeviceState> all;
    for (const auto& [id, e] : entries_)
        all.push_back(e.state);
    return all;
}

const RfDeviceState* RfDeviceTable::find(uint8_t id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second.state;
}

} // namespace domira
