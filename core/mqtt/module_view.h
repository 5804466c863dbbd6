#pragma once

#include "core/modules/module_table.h"
#include "core/modules/power_line_event.h"

#include <optional>
#include <string>
#include <string_view>

namespace domira::mqtt {

// An X10 address: house letter A..P and unit 1..16.
struct X10Address {
    char house = 'A';
    int unit = 1;

    std::string text() const { return house + std::to_string(unit); } // "A1"
    bool operator==(const X10Address&) const = default;
    auto operator<=>(const X10Address&) const = default;
};

// "A1" .. "P16"; nothing for any other text.
std::optional<X10Address> ParseX10Address(std::string_view text);

// The state table's words, so a module means the same to the bridge as to the table.
using domira::ModuleType;
using ModuleState = domira::PowerState;

// What the bridge needs to know of one module of the state table.
struct ModuleView {
    X10Address address;
    std::string name;
    ModuleType type = ModuleType::Unknown;
    ModuleState state = ModuleState::Unknown;
    int level = 0; // 0..100 %, lights only; below 0 while not known
    // The same level out of FullLevel, which the dimming counts from; below 0: take level.
    int fineLevel = -1;
    int onFineLevel = -1; // the last level while on, which a module that resumes comes back to

    // Named in [Modules]; the others are only tracked from traffic.
    bool configured() const { return type != ModuleType::Unknown; }
    bool operator==(const ModuleView&) const = default;
};

// The X10 functions as numbered on the power line.
using X10Function = x10::Function;

// Whether the function addresses the whole house code rather than the addressed units.
bool IsHouseWide(X10Function function);

} // namespace domira::mqtt
