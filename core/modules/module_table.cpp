#include "core/modules/module_table.h"

#include "core/modules/levels.h"
#include "core/x10/text_case.h"

#include <algorithm>

namespace domira {

namespace {

// The extended-code command that sets a preset level: data 0..63.
constexpr int PresetLevelCommand = 0x31;
constexpr int TopPresetLevel = 63;

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

bool IsHouseWide(int function) {
    return function == x10::AllUnitsOff || function == x10::AllLightsOn ||
           function == x10::AllLightsOff;
}

// Where an ON, or a dim that finds it off, brings a module.
int OnFromOffLevel(const Module& m) {
    const ModuleKind& kind = KindOf(m.type);
    return kind.dims && kind.resumesLevel && m.onLevel >= 0 ? m.onLevel : FullLevel;
}

} // namespace

std::string_view StateWord(PowerState state) {
    switch (state) {
    case PowerState::On:
        return "on";
    case PowerState::Off:
        return "off";
    case PowerState::Unknown:
        break;
    }
    return "unknown";
}

std::string_view SourceWord(ChangeSource source) {
    switch (source) {
    case ChangeSource::Sent:
        return "sent";
    case ChangeSource::Heard:
        return "heard";
    case ChangeSource::Reported:
        return "reported";
    case ChangeSource::Restored:
        return "restored";
    case ChangeSource::Quiet:
        return "quiet";
    case ChangeSource::None:
        break;
    }
    return "";
}

std::optional<PowerState> ParseStateWord(std::string_view word) {
    for (PowerState s : {PowerState::Unknown, PowerState::On, PowerState::Off})
        if (StateWord(s) == word)
            return s;
    return std::nullopt;
}

std::optional<ChangeSource> ParseSourceWord(std::string_view word) {
    for (ChangeSource s : {ChangeSource::Sent, ChangeSource::Heard, ChangeSource::Reported,
                           ChangeSource::Restored, ChangeSource::Quiet})
        if (SourceWord(s) == word)
            return s;
    return std::nullopt;
}

ModuleTable::ModuleTable(TimerFactory& timers) : timers_(timers) {}

ModuleTable::~ModuleTable() = default;

void ModuleTable::define(const std::vector<ModuleDefinition>& definitions) {
    for (auto& [key, m] : modules_) {
        m.name.clear();
        m.type = ModuleType::Unknown;
        m.quietSeconds = 0;
    }
    for (const ModuleDefinition& d : definitions) {
        if (!InRange(d.house, 0, 15) || !InRange(d.unit, 0, 15))
            continue;
        Module& m = entry(d.house, d.unit);
        m.name = d.name;
        m.type = d.type;
        m.quietSeconds = d.type == ModuleType::Motion ? d.quietSeconds : 0;
    }
    for (auto& [key, timer] : quietTimers_)
        if (auto it = modules_.find(key); it == modules_.end() || it->second.quietSeconds == 0)
            timer->setPeriod(0);
}

void ModuleTable::sent(const PowerLineEvent& event) {
    if (!InRange(event.house, 0, 15))
        return;
    if (event.kind == PowerLineEvent::Kind::Address && !InRange(event.unit, 0, 15))
        return;
    apply(event, ChangeSource::Sent);
}

void ModuleTable::heard(const PowerLineEvent& event) {
    if (!InRange(event.house, 0, 15))
        return;
    if (event.kind == PowerLineEvent::Kind::Address && !InRange(event.unit, 0, 15))
        return;
    apply(event, ChangeSource::Heard);
}

void ModuleTable::restore(int house, int unit, PowerState state, int level, int onLevel) {
    if (!InRange(house, 0, 15) || !InRange(unit, 0, 15))
        return;
    Module& m = entry(house, unit);
    if (!KindOf(m.type).keepsState)
        return;
    m.onLevel = InRange(onLevel, 0, FullLevel) ? onLevel : -1;
    set(m, state, InRange(level, 0, FullLevel) ? level : -1, ChangeSource::Restored);
}

void ModuleTable::forget(int house, int unit) {
    for (auto& [key, m] : modules_) {
        if (house >= 0 && (m.house != house || m.unit != unit))
            continue;
        if (m.state == PowerState::Unknown && m.source == ChangeSource::None)
            continue;
        m.state = PowerState::Unknown;
        m.level = -1;
        m.onLevel = -1;
        m.source = ChangeSource::None;
        m.pending = false;
        for (const auto& observer : changeObservers)
            observer(m);
    }
}

std::vector<Module> ModuleTable::modules() const {
    std::vector<Module> all;
    all.reserve(modules_.size());
    for (const auto& [key, m] : modules_)
        all.push_back(m);
    return all;
}

const Module* ModuleTable::find(int house, int unit) const {
    auto it = modules_.find(Key(house, unit));
    return it == modules_.end() ? nullptr : &it->second;
}

void ModuleTable::apply(const PowerLineEvent& event, ChangeSource source) {
    HouseAddressing& h = houses_[static_cast<size_t>(event.house)];
    if (event.kind == PowerLineEvent::Kind::Address) {
        if (h.functionSeen)
            h = HouseAddressing{};
        h.units = static_cast<uint16_t>(h.units | (1u << event.unit));
        return;
    }
    applyFunction(event, source);
    h.functionSeen = true;
    // A house-wide function ends the set: a later function without an address reaches nobody.
    if (IsHouseWide(event.function))
        h.units = 0;
}

void ModuleTable::applyFunction(const PowerLineEvent& event, ChangeSource source) {
    const int house = event.house;
    tellHeard(event, source);
    auto eachOfHouse = [&](bool ModuleKind::*answers, auto&& fn) {
        for (auto& [key, m] : modules_)
            if (m.house == house && KindOf(m.type).*answers)
                fn(m);
    };
    auto off = [&](Module& m) { set(m, PowerState::Off, 0, source); };
    switch (event.function) {
    case x10::AllUnitsOff:
        eachOfHouse(&ModuleKind::allUnitsOff, off);
        return;
    case x10::AllLightsOn:
        // A dimmed lamp stays dimmed; one that is off comes on as an ON brings it.
        eachOfHouse(&ModuleKind::allLightsOn, [&](Module& m) {
            if (m.state != PowerState::On)
                set(m, PowerState::On, OnFromOffLevel(m), source);
        });
        return;
    case x10::AllLightsOff:
        eachOfHouse(&ModuleKind::allLightsOff, off);
        return;
    case x10::ExtendedCode:
        applyExtended(event, source);
        return;
    case x10::On:
    case x10::Off:
    case x10::Dim:
    case x10::Bright:
    case x10::StatusOn:
    case x10::StatusOff:
    case x10::StatusRequest:
        break;
    default:
        // Hails and preset dims say nothing this table keeps.
        return;
    }
    const uint16_t units = houses_[static_cast<size_t>(house)].units;
    for (int unit = 0; unit < 16; ++unit)
        if (units & (1u << unit))
            applyToUnit(entry(house, unit), event, source);
}

// An extended code names its unit itself; a preset level reaches the modules that take one.
void ModuleTable::applyExtended(const PowerLineEvent& event, ChangeSource source) {
    if (event.extendedCommand != PresetLevelCommand || !InRange(event.extendedUnit, 0, 15) ||
        !InRange(event.extendedData, 0, TopPresetLevel))
        return;
    auto it = modules_.find(Key(event.house, event.extendedUnit));
    if (it == modules_.end() || !KindOf(it->second.type).presetLevels)
        return;
    const int preset = event.extendedData;
    if (preset == 0)
        set(it->second, PowerState::Off, 0, source);
    else
        set(it->second, PowerState::On, (preset * FullLevel + TopPresetLevel / 2) / TopPresetLevel,
            source);
}

void ModuleTable::tellHeard(const PowerLineEvent& event, ChangeSource source) {
    if (source != ChangeSource::Heard || !onFunctionHeard)
        return;
    const int f = event.function;
    if (f == x10::AllUnitsOff || f == x10::AllLightsOn || f == x10::AllLightsOff) {
        onFunctionHeard(event.house, -1, f);
        return;
    }
    const uint16_t units = houses_[static_cast<size_t>(event.house)].units;
    for (int unit = 0; unit < 16; ++unit)
        if (units & (1u << unit))
            onFunctionHeard(event.house, unit, f);
}

void ModuleTable::applyToUnit(Module& m, const PowerLineEvent& event, ChangeSource source) {
    const ModuleKind& kind = KindOf(m.type);
    if (!kind.keepsState)
        return;
    switch (event.function) {
    case x10::On:
        // A module already on keeps its level.
        set(m, PowerState::On, m.state == PowerState::On ? m.level : OnFromOffLevel(m), source);
        return;
    case x10::Off:
        set(m, PowerState::Off, 0, source);
        return;
    case x10::Dim:
    case x10::Bright:
        if (kind.dims)
            dim(m, event, source);
        return;
    case x10::StatusOn:
    case x10::StatusOff: {
        // A one-way module cannot answer: a reply for its address is another device's.
        if (!kind.twoWay)
            return;
        m.pending = false;
        if (auto t = replyTimers_.find(Key(m.house, m.unit)); t != replyTimers_.end())
            t->second->setPeriod(0);
        const bool on = event.function == x10::StatusOn;
        int level = !on ? 0 : (m.state == PowerState::On ? m.level : OnFromOffLevel(m));
        set(m, on ? PowerState::On : PowerState::Off, level, ChangeSource::Reported);
        return;
    }
    case x10::StatusRequest:
        if (kind.twoWay)
            markPending(m);
        return;
    default:
        return;
    }
}

// A dim never turns a lamp off: at the floor it is on at its lowest level.
void ModuleTable::dim(Module& m, const PowerLineEvent& event, ChangeSource source) {
    if (event.cp290Level >= 0) {
        int percent = LevelOfCP290(event.cp290Level);
        set(m, percent > 0 ? PowerState::On : PowerState::Off, LevelOfPercent(percent), source);
        return;
    }
    if (event.dimAmount < 0 || (m.state == PowerState::On && m.level < 0)) {
        set(m, PowerState::On, -1, source);
        return;
    }
    // A lamp module that is off comes on before it dims.
    int from = m.state == PowerState::On ? m.level : OnFromOffLevel(m);
    int delta = event.function == x10::Dim ? -event.dimAmount : event.dimAmount;
    set(m, PowerState::On, std::clamp(from + delta, 0, FullLevel), source);
}

void ModuleTable::set(Module& m, PowerState state, int level, ChangeSource source) {
    followQuietTime(m, state);
    if (m.state == state && m.level == level && source != ChangeSource::Reported &&
        source != ChangeSource::Restored)
        return;
    m.state = state;
    m.level = level;
    m.source = source;
    if (state == PowerState::On && level >= 0 && KindOf(m.type).dims)
        m.onLevel = level;
    for (const auto& observer : changeObservers)
        observer(m);
}

// Each ON (a repeat too) starts the quiet time afresh, the sensor's own OFF ends it. A state
// restored at start counts it from the start, as when the ON was last heard is not kept.
void ModuleTable::followQuietTime(Module& m, PowerState state) {
    if (m.quietSeconds <= 0 || m.type != ModuleType::Motion)
        return;
    const int key = Key(m.house, m.unit);
    std::unique_ptr<Timer>& timer = quietTimers_[key];
    if (!timer) {
        timer = timers_.createTimer();
        Timer* t = timer.get();
        t->onTick = [this, key, t] {
            t->setPeriod(0);
            if (auto it = modules_.find(key); it != modules_.end() &&
                                              it->second.state == PowerState::On &&
                                              it->second.quietSeconds > 0)
                set(it->second, PowerState::Off, 0, ChangeSource::Quiet);
        };
    }
    timer->setPeriod(0);
    if (state == PowerState::On)
        timer->setPeriod(m.quietSeconds * 1000);
}

void ModuleTable::markPending(Module& m) {
    m.pending = true;
    const int key = Key(m.house, m.unit);
    std::unique_ptr<Timer>& timer = replyTimers_[key];
    if (!timer) {
        timer = timers_.createTimer();
        Timer* t = timer.get();
        t->onTick = [this, key, t] {
            t->setPeriod(0);
            if (auto it = modules_.find(key); it != modules_.end())
                it->second.pending = false;
        };
    }
    timer->setPeriod(0);
    timer->setPeriod(StatusReplyWaitMs);
}

Module& ModuleTable::entry(int house, int unit) {
    auto [it, added] = modules_.try_emplace(Key(house, unit));
    if (added) {
        it->second.house = house;
        it->second.unit = unit;
    }
    return it->second;
}

} // namespace domira
