#include "core/modules/rf_devices.h"

#include <cctype>
#include <charconv>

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
        if (d.name.empty()) {
            leaveOut("no name after the type");
            continue;
        }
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
    std::string state = s.state;
    switch (s.device.kind) {
    case RfDeviceKind::Motion:
        if (alert) {
            state = "on";
            if (!e.quiet) {
                e.quiet = timers_.createTimer();
                uint8_t id = s.device.id;
                e.quiet->onTick = [this, id] { quietOver(id); };
            }
            e.quiet->setPeriod(0);
            e.quiet->setPeriod(s.device.quietSeconds * 1000);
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
    bool changed = state != s.state || wasLow != s.lowBattery;
    s.state = state;
    if (s.lowBattery && !wasLow && onLowBattery)
        onLowBattery(s);
    if (changed)
        for (auto& observer : changeObservers)
            observer(s, "heard");
    std::string event = RfEventWord(m.security.action);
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
    for (auto& observer : changeObservers)
        observer(s, "quiet");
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
