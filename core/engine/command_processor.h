#pragma once

#include "core/drivers/result.h"
#include "core/engine/command_queue.h"
#include "core/x10/x10_command.h"

#include <cstdint>
#include <string>

namespace domira {

struct Domira;

// Performs one queue line: a directive, or an X10 command through the selected interface.
void ProcessCommand(Domira& app, const QueuedLine& line);

// Sends one command through the current interface; PortProblem while the port has one.
Result DispatchSend(Domira& app, const X10Command& command);
Result DispatchClockToPc(Domira& app);
bool SetCommPort(Domira& app, int commPort);
bool SetInterface(Domira& app, const std::string& interface);

// The status text suffix of a result (";OK", ";Error  13", ...): the one place a result
// becomes the text the label, the log and the bus show.
std::string ResultSuffix(const Result& result);

// Whether a command string is one of the directives that end the program (EXIT and its kin).
bool StopsProgram(const std::string& command);

} // namespace domira
