#pragma once

namespace domira {

struct Domira;
class ProfileFile;

// Reads the settings and the user command list from state.IniPath, over the defaults.
void ReadSettings(Domira& app);

// Writes them back; the file is replaced whole or not at all.
void SaveSettings(Domira& app);

// The two halves without the disk: the settings from a file's text, and into it.
void ReadSettings(Domira& app, const ProfileFile& ini);
void WriteSettings(const Domira& app, ProfileFile& ini);

} // namespace domira
