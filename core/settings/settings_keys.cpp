#include "core/settings/settings_keys.h"

#include <array>
#include <type_traits>

namespace domira {

namespace {

using enum SettingType;

// clang-format off
const std::array<SettingKey, 16> Keys{{
    // name                       type     field                             initial missing low  high     written
    {"Interval",                 Integer, &State::Interval,                 1500,  1500,   1, 120000, false},
    {"WaitTime",                 Integer, &State::WaitTime,                 15,    15,     1, 119,    false},
    {"PromptStart",              Boolean, &State::PromptStart,              1,     1,      0, 1,      false},
    {"StoreSchedule",            Boolean, &State::StoreSchedule,            0,     0,      0, 1,      false},
    {"CommPort",                 Integer, &State::CommPort,                 1,     1,      1, 8},
    {"MonopolizeCommPort",       Boolean, &State::MonopolizeCommPort,       {},    0,      0, 1},
    {"Interface",                Model,   &State::InterfaceType,            CP290, CP290,  0, 0},
    {"LogIncomingTransmissions", Boolean, &State::LogIncomingTransmissions, 0,     0,      0, 1},
    {"LogOutgoingTransmissions", Boolean, &State::LogOutgoingTransmissions, 1,     0,      0, 1},
    {"DisplayClock",             Boolean, &State::DisplayClock,             1,     0,      0, 1},
    {"ClockRefreshRate",         Integer, &State::ClockRefreshRate,         0,     0,      0, 32767},
    {"RightClickToConfigure",    Boolean, &State::RightClickToConfigure,    0,     0,      0, 1},
    {"PersistentWindowPosition", Boolean, &State::PersistentWindowPosition, 0,     0,      0, 1},
    {"ShowDescriptionOnly",      Boolean, &State::ShowDescriptionOnly,      0,     0,      0, 1},
    {"Left",                     Position, &State::SavedLeft,               {},    0,      1, 32767, true, &State::DefaultLeft},
    {"Top",                      Position, &State::SavedTop,                {},    0,      1, 32767, true, &State::DefaultTop},
}};
// clang-format on

} // namespace

std::span<const SettingKey> SettingKeys() {
    return Keys;
}

void ApplyInitialSettings(State& state) {
    for (const SettingKey& key : Keys)
        if (key.initial)
            std::visit(
                [&](auto field) {
                    using Value = std::remove_reference_t<decltype(state.*field)>;
                    state.*field = static_cast<Value>(*key.initial);
                },
                key.field);
}

} // namespace domira
