#include "config/settings_file.h"

#include "engine/domira.h"

namespace domira {

// Placeholder bodies until the settings file lands.
void INI_Parse(Domira&) {}
void INI_Save(Domira&) {}

} // namespace domira
