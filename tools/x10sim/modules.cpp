#include "tools/x10sim/modules.h"

#include <algorithm>

#include "tools/x10sim/x10_codes.h"

namespace domira::x10sim {

namespace {

void apply(ModuleBank::Module& m, const ModuleAction& action) {
    switch (action.kind) {
    case ModuleAction::TurnOn:
        m = {true, kFullLevel};
        break;
    case ModuleAction::TurnOff:
        m.on = false;
        break;
    case ModuleAction::DimBy:
        // A lamp module that is off comes on at full brightness and dims from there.
        m.level = std::max(0, (m.on ? m.level : kFullLevel) - action.amount);
        m.on = true;
        break;
    case ModuleAction::BrightBy:
        m.level = std::min(kFullLevel, (m.on ? m.level : kFullLevel) + action.amount);
        m.on = true;
        break;
    case ModuleAction::SetLevel:
        m = {true, std::clamp(action.amount, 0, kFullLevel)};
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
        applyToHouse(house, x10FunctionName(code), false);
        return;
    case AllLightsOn:
        applyToHouse(house, x10FunctionName(code), true);
        return;
    case AllLightsOff:
        applyToHouse(house, x10FunctionName(code), false);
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
        applyToHouse(house, cp290FunctionName(code), false);
        return;
    case 1:
        applyToHouse(house, cp290FunctionName(code), true);
        return;
    case 7:
        applyToHouse(house, cp290FunctionName(code), false);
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

void ModuleBank::applyToHouse(int house, const std::string& name, bool on) {
    // Every simulated module is a lamp module, so "all lights" reaches all sixteen units.
    for (Module& m : houses_.at(static_cast<std::size_t>(house)).units)
        m = on ? Module{true, kFullLevel} : Module{false, m.level};
    log_.line("module " + std::string(1, houseLetter(house)) + " " + name);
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
