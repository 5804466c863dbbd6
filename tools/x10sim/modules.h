#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/x10sim/event_log.h"

namespace domira::x10sim {

constexpr int kFullLevel = 22; // dim steps of a lamp module, as the CM11A counts them

// The kinds of module at an address, as their makers' sheets describe them: a plug-in lamp
// module (the default) comes on at full from off, keeps its level on ON while on, answers All
// Lights On but not All Lights Off; a wall switch answers both; a two-way lamp module fades up
// to its last level; a screw-in socket switches and never dims; an appliance module never dims
// and answers only All Units Off.
enum class ModuleKind { Lamp, WallSwitch, Lamp2Way, Socket, Appliance };

std::optional<ModuleKind> parseModuleKind(std::string_view word); // "lamp2way", any case
std::string moduleKindName(ModuleKind kind);
std::string moduleKindWords(); // "lamp, wallswitch, ..." for help and errors

// A kind given for one address ("A1" and "lamp2way"); the error text, empty on success.
struct KindSetting {
    int house = 0;
    int unit = 1;
    ModuleKind kind = ModuleKind::Lamp;
};
std::string parseKindSetting(std::string_view address, std::string_view word, KindSetting& out);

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
    void setKind(const KindSetting& setting);

    struct Module {
        bool on = false;
        int level = 0; // 0..kFullLevel while on
        ModuleKind kind = ModuleKind::Lamp;
        int lastLevel = kFullLevel; // of the last time it was on: where a two-way one resumes
    };
    const Module& module(int house, int unit) const;

private:
    struct House {
        std::array<Module, 16> units{};
        std::vector<int> selected;
        bool functionSeen = false;
    };

    void applyToUnits(int house, const std::vector<int>& units, const ModuleAction& action);
    void applyToHouse(int house, int code, const std::string& name);

    EventLog& log_;
    std::array<House, 16> houses_{};
};

} // namespace domira::x10sim
