#include "tools/x10sim/modules.h"

#include <algorithm>

#include "tools/x10sim/x10_codes.h"

namespace domira::x10sim {

namespace {

struct KindFacts {
    ModuleKind kind;
    const char* name;
    bool dims;
    bool resumes; // ON from off brings back the last level, not full
    bool allLightsOn;
    bool allLightsOff;
    bool allUnitsOff;
};

constexpr std::array<KindFacts, 5> kKinds = {{
    {ModuleKind::Lamp, "lamp", true, false, true, false, true},
    {ModuleKind::WallSwitch, "wallswitch", true, false, true, true, true},
    {ModuleKind::Lamp2Way, "lamp2way", true, true, true, true, true},
    {ModuleKind::Socket, "socket", false, false, true, true, true},
    {ModuleKind::Appliance, "appliance", false, false, false, false, true},
}};

const KindFacts& factsOf(ModuleKind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

int fromOffLevel(const ModuleBank::Module& m) {
    const KindFacts& k = factsOf(m.kind);
    return k.dims && k.resumes ? m.lastLevel : kFullLevel;
}

void turnOn(ModuleBank::Module& m, int level) {
    m.on = true;
    m.level = level;
    m.lastLevel = level;
}

void apply(ModuleBank::Module& m, const ModuleAction& action) {
    const KindFacts& k = factsOf(m.kind);
    switch (action.kind) {
    case ModuleAction::TurnOn:
        // Already on, it stays at its level.
        turnOn(m, m.on ? m.level : fromOffLevel(m));
        break;
    case ModuleAction::TurnOff:
        m.on = false;
        break;
    case ModuleAction::DimBy:
    case ModuleAction::BrightBy: {
        if (!k.dims)
            break;
        // A lamp module that is off comes on first and dims from there.
        int from = m.on ? m.level : fromOffLevel(m);
        int by = action.kind == ModuleAction::DimBy ? -action.amount : action.amount;
        turnOn(m, std::clamp(from + by, 0, kFullLevel));
        break;
    }
    case ModuleAction::SetLevel:
        turnOn(m, k.dims ? std::clamp(action.amount, 0, kFullLevel) : kFullLevel);
        break;
    case ModuleAction::Touch:
        break;
    }
}

ModuleAction x10Action(int code, int dimAmount) {
    std::string name = x10FunctionName(code);
    switch (code) {
    case On:
        return {ModuleAction::TurnOn, 0, name};
    case Off:
        return {ModuleAction::TurnOff, 0, name};
    case Dim:
        return {ModuleAction::DimBy, dimAmount, name + " " + std::to_string(dimAmount)};
    case Bright:
        return {ModuleAction::BrightBy, dimAmount, name + " " + std::to_string(dimAmount)};
    default:
        return {ModuleAction::Touch, 0, name};
    }
}

ModuleAction cp290Action(int code, int levelNibble) {
    std::string name = cp290FunctionName(code);
    switch (code) {
    case 2:
    case 6: // X-light on: the sim treats it as a plain on
        return {ModuleAction::TurnOn, 0, name};
    case 3:
    case 4:
        return {ModuleAction::TurnOff, 0, name};
    default: {
        // The CP290 dims to an absolute level; 0 in the high bits is the brightest.
        int brightness = 15 - levelNibble;
        int level = (brightness * kFullLevel + 7) / 15;
        return {ModuleAction::SetLevel, level, name + " " + std::to_string(brightness)};
    }
    }
}

} // namespace

const ModuleBank::Module& ModuleBank::module(int house, int unit) const {
    return houses_.at(static_cast<std::size_t>(house)).units.at(static_cast<std::size_t>(unit - 1));
}

void ModuleBank::address(int house, int unit) {
    House& h = houses_.at(static_cast<std::size_t>(house));
    if (h.functionSeen) {
        h.selected.clear();
        h.functionSeen = false;
    }
    if (std::find(h.selected.begin(), h.selected.end(), unit) == h.selected.end())
        h.selected.push_back(unit);
}

void ModuleBank::x10Function(int house, int code, int dimAmount) {
    House& h = houses_.at(static_cast<std::size_t>(house));
    switch (code) {
    case AllUnitsOff:
    case AllLightsOn:
    case AllLightsOff:
        applyToHouse(house, code, x10FunctionName(code));
        return;
    default:
        break;
    }
    applyToUnits(house, h.selected, x10Action(code, dimAmount));
    h.functionSeen = true;
}

void ModuleBank::cp290Direct(int house, const std::vector<int>& units, int code, int levelNibble) {
    switch (code) {
    case 0:
        applyToHouse(house, AllUnitsOff, cp290FunctionName(code));
        return;
    case 1:
        applyToHouse(house, AllLightsOn, cp290FunctionName(code));
        return;
    case 7:
        applyToHouse(house, AllLightsOff, cp290FunctionName(code));
        return;
    default:
        applyToUnits(house, units, cp290Action(code, levelNibble));
    }
}

void ModuleBank::applyToUnits(int house, const std::vector<int>& units,
                              const ModuleAction& action) {
    if (units.empty()) {
        log_.line("module " + std::string(1, houseLetter(house)) + " " + action.text +
                  " no unit selected");
        return;
    }
    House& h = houses_.at(static_cast<std::size_t>(house));
    for (int unit : units) {
        Module& m = h.units.at(static_cast<std::size_t>(unit - 1));
        apply(m, action);
        log_.line("module " + addressText(house, unit) + " " + action.text + " level " +
                  std::to_string(m.on ? m.level : 0));
    }
}

void ModuleBank::applyToHouse(int house, int code, const std::string& name) {
    // Each kind answers the house-wide functions its sheet says; a dimmed lamp stays dimmed on
    // All Lights On.
    for (Module& m : houses_.at(static_cast<std::size_t>(house)).units) {
        const KindFacts& k = factsOf(m.kind);
        if (code == AllLightsOn && k.allLightsOn && !m.on)
            turnOn(m, fromOffLevel(m));
        else if ((code == AllUnitsOff && k.allUnitsOff) || (code == AllLightsOff && k.allLightsOff))
            m.on = false;
    }
    log_.line("module " + std::string(1, houseLetter(house)) + " " + name);
}

void ModuleBank::setKind(const KindSetting& k) {
    houses_.at(static_cast<std::size_t>(k.house))
        .units.at(static_cast<std::size_t>(k.unit - 1))
        .kind = k.kind;
}

std::string parseKindSetting(std::string_view address, std::string_view word, KindSetting& out) {
    auto a = parseAddress(address);
    auto k = parseModuleKind(word);
    if (!a || !k)
        return "a kind is given as an address and one of " + moduleKindWords() +
               ", e.g. A1 lamp2way";
    out = {a->house, a->unit, *k};
    return {};
}

std::optional<ModuleKind> parseModuleKind(std::string_view word) {
    std::string w = upper(word);
    for (const KindFacts& k : kKinds)
        if (w == upper(k.name))
            return k.kind;
    return std::nullopt;
}

std::string moduleKindName(ModuleKind kind) {
    return factsOf(kind).name;
}

std::string moduleKindWords() {
    std::string words;
    for (const KindFacts& k : kKinds)
        words += (words.empty() ? "" : ", ") + std::string(k.name);
    return words;
}

void ModuleBank::printState() const {
    for (int house = 0; house < 16; ++house)
        for (int unit = 1; unit <= 16; ++unit) {
            const Module& m = module(house, unit);
            if (m.on)
                log_.line("state " + addressText(house, unit) + " ON level " +
                          std::to_string(m.level));
        }
    log_.line("state end");
}

} // namespace domira::x10sim
