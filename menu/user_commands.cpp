#include "menu/user_commands.h"

#include "engine/domira.h"

namespace domira {

// Placeholder bodies until the user command list lands.
void CONFIG_Setup_Menu_Popup(Domira& app) { app.platform.ui.rebuildTrayMenu(); }
void CNV_Scrub_Listbox(Domira&) {}
void UserCommandClick(Domira&, int) {}

} // namespace domira
