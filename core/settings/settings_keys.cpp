#include "core/settings/settings_keys.h"

#include <array>
#include <type_traits>

namespace domira {

namespace {

using enum SettingType;

// clang-format off
const std::array<SettingKey, 16> Keys{{
    // name                       type     field                             initial missing low  high     written
    {"Interval",                 Integer, &State::interval,                 1500,  1500,   1, 120000, false},
    {"WaitTime",                 Integer, &State::waitTime,                 15,    15,     1, 119,    false},
    {"PromptStart",              Boolean, &State::promptStart,              1,     1,      0, 1,      false},
    {"StoreSchedule",            Boolean, &State::storeSchedule,            0,     0,      0, 1,      false},
    {"CommPort",                 Integer, &State::commPort,                 1,     1,      1, 8},
    {"MonopolizeCommPort",       Boolean, &State::monopolizeCommPort,       {},    0,      0, 1},
    {"Interface",                Model,   &State::interfaceType,            CP290, CP290,  0, 0},
    {"LogIncomingTransmissions", Boolean, &State::logIncomingTransmissions, 0,     0,      0, 1},
    {"LogOutgoingTransmissions", Boolean, &State::logOutgoingTransmissions, 1,     0,      0, 1},
    {"DisplayClock",             Boolean, &State::displayClock,             1,     0,      0, 1},
    {"ClockRefreshRate",         Integer, &State::clockRefreshRate,         0,     0,      0, 32767},
    {"RightClickToConfigure",    Boolean, &State::rightClickToConfigure,    0,     0,      0, 1},
    {"PersistentWindowPosition", Boolean, &State::persistentWindowPosition, 0,     0,      0, 1},
    {"ShowDescriptionOnly",      Boolean, &State::showDescriptionOnly,      0,     0,      0, 1},
    {"Left",                     Position, &State::savedLeft,               {},    0,      1, 32767, true, &State::defaultLeft},
    {"Top",                      Position, &State::savedTop,                {},    0,      1, 32767, true, &State::defaultTop},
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
