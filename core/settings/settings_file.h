#pragma once

namespace domira {

struct Domira;

// Reads the settings and the user command list from state.IniPath, over the defaults.
void ReadSettings(Domira& app);

// Writes them back; the file is replaced whole or not at all.
void SaveSettings(Domira& app);

} // namespace domira
