#pragma once

#include <cstddef>
#include <string>

namespace domira {

struct Domira;

// Longest command string an execute may carry. Real commands and directives are a few dozen
// characters; the cap keeps a flood of huge strings from filling memory through the queue.
constexpr size_t MaxCommandLength = 255;

inline const char* CommandTooLongText = "Domira ~ ERROR: Command String too long; Command Ignored.";

// A command string from another program. Returns the refuse flag: false acknowledges the
// execute (also when it was dropped during shutdown or was empty), true refuses it: the string
// was too long, the queue was full, or something failed unexpectedly.
bool DdeExecute(Domira& app, const std::string& command);

// The tray menu entry "Suspend" and the words SUSPEND / UNSUSPEND: toggles its check mark.
void mnuSuspend_Click(Domira& app);

// true suspends interface communications, false resumes them.
void Suspend_Domira(Domira& app, bool Suspend);

} // namespace domira
