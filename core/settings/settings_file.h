#pragma once

#include "core/commands/user_commands.h"
#include "core/settings/state.h"

namespace domira {

class ProfileFile;

// Reads the settings and the user command list from state.iniPath, over the defaults.
void ReadSettings(State& state, UserCommands& commands);

// Writes them back; the file is replaced whole or not at all.
void SaveSettings(const State& state, const UserCommands& commands);

// The two halves without the disk: the settings from a file's text, and into it.
void ReadSettings(State& state, UserCommands& commands, const ProfileFile& ini);
void WriteSettings(const State& state, const UserCommands& commands, ProfileFile& ini);

} // namespace domira
