#pragma once

namespace domira {

struct Domira;

// Reads the settings and the user command list from state.IniPath, over the defaults.
void INI_Parse(Domira& app);

// Writes them back; the file is replaced whole or not at all.
void INI_Save(Domira& app);

} // namespace domira
