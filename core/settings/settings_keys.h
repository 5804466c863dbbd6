#pragma once

#include "core/settings/state.h"

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace domira {

// How a key's value is written in the file.
enum class SettingType {
    Integer, // decimal; read by its leading number, kept when outside its range
    Boolean, // "True" / "False", read in any case; other text keeps the setting
    Model,   // an interface's name, exactly; another name keeps the setting
    // The window's position in twips: read as an integer, missing reads as the centred
    // window's (missingFrom), written from where the window is now.
    Position,
};

// One key of the settings file's [Domira] section: the settings all come from this table, so
// reading, writing and the values at start cannot drift apart.
struct SettingKey {
    const char* name;
    SettingType type;
    std::variant<int State::*, bool State::*> field;
    // The value at start, before the file is read; none for a setting that keeps what it had.
    std::optional<int64_t> initial;
    // What a missing (or, for an integer, empty) key reads as.
    int64_t whenMissing = 0;
    int64_t low = 0, high = 0;
    // Written back at exit; the others are for those who edit the file by hand.
    bool written = true;
    // A position's default.
    int State::*missingFrom = nullptr;
};

// Every key, in the order a new file gets them.
std::span<const SettingKey> SettingKeys();

// The table's start values into the record.
void ApplyInitialSettings(State& state);

} // namespace domira
