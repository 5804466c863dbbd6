#pragma once

#include "core/commands/line_taker.h"
#include "platform/ui_sink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace domira {

// The user's own commands (Command1 to Command64), one line each, and the tray entries made of
// them.
struct UserCommands {
    std::vector<std::string> lines;
    // The lines as they were when the configuration window opened: what Cancel restores, and
    // what the tray performs while the window is open.
    std::vector<std::string> linesBeforeEdit;
    // The captions of the tray menu's user entries, entry 0 first.
    std::vector<std::string> trayCaptions{"Your Command Here"};
};

// Rebuilds the tray captions from the lines and asks the windows to show them.
void RebuildTrayMenu(UserCommands& commands, bool showDescriptionOnly, UiSink& ui);

// Drops or rewrites every line that the given interface kind cannot perform.
void DropIncompatibleUserCommands(UserCommands& commands, int interfaceType);

// The user chose tray entry `index`: its line goes to the queue.
void UserCommandClick(UserCommands& commands, LineTaker& queue, UiSink& ui, int index);

} // namespace domira
