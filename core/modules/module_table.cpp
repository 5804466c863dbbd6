#include "core/modules/module_table.h"

#include "core/modules/levels.h"
#include "core/x10/text_case.h"

#include <algorithm>

namespace domira {

namespace {

constexpr int Full = 100;

bool Dimmable(const Module& m) {
    return m.type == ModuleType::Light || m.type == ModuleType::Unknown;
}

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

} // namespace

std::string_view TypeWord(ModuleType type) {
    switch (type) {
    case ModuleType::Light:
        return "light";
    case ModuleType::Appliance:
        return "appliance";
    case ModuleType::Remote:
        return "remote";
    case ModuleType::Unknown:
        break;
    }
    return "unknown";
}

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
    case ChangeSource::None:
        break;
    }
    return "";
}

std::optional<ModuleType> ParseTypeWord(std::string_view word) {
    const std::string upper = AsciiUpper(word);
    for (ModuleType t : {ModuleType::Light, ModuleType::Appliance, ModuleType::Remote})
        if (AsciiUpper(TypeWord(t)) == upper)
            return t;
    return std::nullopt;
}

std::optional<PowerState> ParseStateWord(std::string_view word) {
    for (PowerState s : {PowerState::Unknown, PowerState::On, PowerState::Off})
        if (StateWord(s) == word)
            return s;
    return std::nullopt;
}

std::optional<ChangeSource> ParseSourceWord(std::string_view word) {
    for (ChangeSource s :
         {ChangeSource::Sent, ChangeSource::Heard, ChangeSource::Reported, ChangeSource::Restored})
        if (SourceWord(s) == word)
            return s;
    return std::nullopt;
}

std::string AddressText(int house, int unit) {
    return std::string(1, static_cast<char>('A' + house)) + std::to_string(unit + 1);
}

bool ParseAddressText(std::string_view text, int& house, int& unit) {
    if (text.size() < 2 || text.size() > 3)
        return false;
    char letter = text[0];
    if (letter >= 'a' && letter <= 'p')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'P')
        return false;
    std::string_view digits = text.substr(1);
    if (digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int number = std::stoi(std::string(digits));
    if (number < 1 || number > 16)
        return false;
    house = letter - 'A';
    unit = number - 1;
    return true;
}

ModuleTable::ModuleTable(TimerFactory& timers) : timers_(timers) {}

ModuleTable::~ModuleTable() = default;

void ModuleTable::define(const std::vector<ModuleDefinition>& definitions) {
    for (auto& [key, m] : modules_) {
        m.name.clear();
        m.type = ModuleType::Unknown;
    }
    for (const ModuleDefinition& d : definitions) {
        if (!InRange(d.house, 0, 15) || !InRange(d.unit, 0, 15))
            continue;
        Module& m = entry(d.house, d.unit);
        m.name = d.name;
        m.type = d.type;
    }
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
    if (m.type == ModuleType::Remote)
        return;
    m.onLevel = InRange(onLevel, 1, Full) ? onLevel : -1;
    set(m, state, InRange(level, 0, Full) ? level : -1, ChangeSource::Restored);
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
}

void ModuleTable::applyFunction(const PowerLineEvent& event, ChangeSource source) {
    const int house = event.house;
    tellHeard(event, source);
    auto eachOfHouse = [&](auto&& fn) {
        for (auto& [key, m] : modules_)
            if (m.house == house && m.type != ModuleType::Remote)
                fn(m);
    };
    switch (event.function) {
    case x10::AllUnitsOff:
        eachOfHouse([&](Module& m) { set(m, PowerState::Off, 0, source); });
        return;
    case x10::AllLightsOn:
        eachOfHouse([&](Module& m) {
            if (m.type == ModuleType::Light)
                set(m, PowerState::On, Full, source);
        });
        return;
    case x10::AllLightsOff:
        eachOfHouse([&](Module& m) {
            if (m.type == ModuleType::Light)
                set(m, PowerState::Off, 0, source);
        });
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
        // Extended codes, hails and preset dims say nothing this table keeps.
        return;
    }
    const uint16_t units = houses_[static_cast<size_t>(house)].units;
    for (int unit = 0; unit < 16; ++unit)
        if (units & (1u << unit))
            applyToUnit(entry(house, unit), event, source);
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
    if (m.type == ModuleType::Remote)
        return;
    const bool lamp = Dimmable(m);
    const int onLevel = lamp && m.onLevel > 0 ? m.onLevel : Full;
    switch (event.function) {
    case x10::On:
        set(m, PowerState::On, onLevel, source);
        return;
    case x10::Off:
        set(m, PowerState::Off, 0, source);
        return;
    case x10::Dim:
    case x10::Bright: {
        if (!lamp)
            return;
        if (event.cp290Level >= 0) {
            int level = LevelOfCP290(event.cp290Level);
            set(m, level > 0 ? PowerState::On : PowerState::Off, level, source);
            return;
        }
        if (event.dimSteps < 0 || (m.state == PowerState::On && m.level < 0)) {
            set(m, PowerState::On, -1, source);
            return;
        }
        // A lamp module that is off starts a dim from full.
        int from = m.state == PowerState::On ? m.level : Full;
        int delta = event.function == x10::Dim ? -event.dimSteps : event.dimSteps;
        int level = LevelOfSteps(std::clamp(StepsOfLevel(from) + delta, 0, DimStepsFullToOff));
        set(m, level > 0 ? PowerState::On : PowerState::Off, level, source);
        return;
    }
    case x10::StatusOn:
    case x10::StatusOff: {
        m.pending = false;
        if (auto t = replyTimers_.find(Key(m.house, m.unit)); t != replyTimers_.end())
            t->second->setPeriod(0);
        const bool on = event.function == x10::StatusOn;
        int level = !on ? 0 : (m.state == PowerState::On && m.level >= 0 ? m.level : onLevel);
        set(m, on ? PowerState::On : PowerState::Off, level, ChangeSource::Reported);
        return;
    }
    case x10::StatusRequest:
        markPending(m);
        return;
    default:
        return;
    }
}

void ModuleTable::set(Module& m, PowerState state, int level, ChangeSource source) {
    if (m.state == state && m.level == level && source != ChangeSource::Reported &&
        source != ChangeSource::Restored)
        return;
    m.state = state;
    m.level = level;
    m.source = source;
    if (state == PowerState::On && level > 0 && Dimmable(m))
        m.onLevel = level;
    for (const auto& observer : changeObservers)
        observer(m);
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
