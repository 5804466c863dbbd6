#pragma once

#include <string>

namespace domira {

struct Domira;

// A command string from another program. Returns the refuse flag: false acknowledges the
// execute (also when it was dropped or empty), true refuses it.
bool DdeExecute(Domira& app, const std::string& command);

// The tray menu entry "Suspend" and the words SUSPEND / UNSUSPEND: toggles its check mark.
void mnuSuspend_Click(Domira& app);

// true suspends interface communications, false resumes them.
void Suspend_Domira(Domira& app, bool Suspend);

} // namespace domira
