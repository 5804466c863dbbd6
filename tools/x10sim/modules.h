#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/x10sim/event_log.h"

namespace domira::x10sim {

constexpr int kFullLevel = 22; // dim steps of a lamp module, as the CM11A counts them

// What a command does to one lamp module.
struct ModuleAction {
    enum Kind { TurnOn, TurnOff, DimBy, BrightBy, SetLevel, Touch };
    Kind kind = Touch;
    int amount = 0;   // steps for DimBy/BrightBy, the level for SetLevel
    std::string text; // how the module line names it: "ON", "DIM 4"
};

// The modules on the simulated power line, 16 houses of 16 units. Only Domira's own commands
// change them; scripted traffic (heard, report) does not.
class ModuleBank {
public:
    explicit ModuleBank(EventLog& log) : log_(log) {}

    // X10 addressing as the CM11A transmits it: addresses collect a selection per house; the
    // first address after a function for that house starts a new one.
    void address(int house, int unit);
    void x10Function(int house, int code, int dimAmount);

    // The CP290 names its units in the command itself.
    void cp290Direct(int house, const std::vector<int>& units, int code, int levelNibble);

    void printState() const;

    struct Module {
        bool on = false;
        int level = 0; // 0..kFullLevel while on
    };
    const Module& module(int house, int unit) const;

private:
    struct House {
        std::array<Module, 16> units{};
        std::vector<int> selected;
        bool functionSeen = false;
    };

    void applyToUnits(int house, const std::vector<int>& units, const ModuleAction& action);
    void applyToHouse(int house, const std::string& name, bool on);

    EventLog& log_;
    std::array<House, 16> houses_{};
};

} // namespace domira::x10sim
