#pragma once

#include "core/engine/command_queue.h"
#include "core/engine/transmission_log.h"
#include "core/x10/text_case.h"

#include <cstddef>
#include <string>

namespace domira {

struct Domira;

// Longest command string an execute may carry. Real commands and directives are a few dozen
// characters; the cap keeps a flood of huge strings from filling memory through the queue.
constexpr size_t MaxCommandLength = 255;

// Texts the label takes for an execute. domira-ctl reads them too, to recognise its own command.
inline constexpr const char* ShutdownIgnoredText =
    "Domira ~ Shutdown in progress; Command Ignored.";
inline constexpr const char* NoCommandText = "Domira ~ ERROR: No Command String passed.";
inline constexpr const char* CommandTooLongText =
    "Domira ~ ERROR: Command String too long; Command Ignored.";

// Upper case of the letters a to z only: other bytes, UTF-8 sequences among them, pass unchanged.
inline std::string UpperCommand(const std::string& text) {
    return AsciiUpper(text);
}

inline std::string AcceptedText(const std::string& upperCommand) {
    return "Domira ~ Command: " + upperCommand + " accepted for processing.";
}

// A command string from another program. Returns the refuse flag: false acknowledges the
// execute (also when it was dropped during shutdown or was empty), true refuses it: the string
// was too long, the queue was full, or something failed unexpectedly.
bool ExecuteFromBus(Domira& app, const std::string& command,
                    CommandSource source = CommandSource::Bus, const std::string& origin = {});

// The tray menu entry "Suspend" and the words SUSPEND / UNSUSPEND: toggles its check mark.
// source is whose line the log shows.
void ToggleSuspend(Domira& app, LogSource source = LogSource::Bus);

// true suspends interface communications, false resumes them.
void SetSuspended(Domira& app, bool suspend, LogSource source = LogSource::Bus);

} // namespace domira
