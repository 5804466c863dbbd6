#pragma once

namespace domira {

struct Domira;

// Rebuilds the captions of the tray menu's user entries (Domira::trayCaptions) from lstMenuItems
// and asks the shell to show them.
void CONFIG_Setup_Menu_Popup(Domira& app);

// Drops or rewrites every user command line that the current InterfaceType cannot perform.
void CNV_Scrub_Listbox(Domira& app);

// The user chose tray entry `index` (mnuUserCommand).
void UserCommandClick(Domira& app, int index);

} // namespace domira
