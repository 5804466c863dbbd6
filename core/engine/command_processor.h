#pragma once

#include "core/drivers/result.h"
#include "core/engine/command_queue.h"
#include "core/engine/transmission_log.h"
#include "core/x10/x10_command.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace domira {

struct Domira;
struct ProcessedLine; // the queue line being performed, as the processor keeps it

// A word that is no X10 command but tells the program itself what to do. Users and scripts write
// these words, so they keep their exact form. A word ending in "=" takes the value after it and
// is matched in capitals only; the others are matched in any letter case.
struct Directive {
    std::string_view word;
    // What the line does when the queue reaches it; null for a directive taken on arrival.
    void (*perform)(ProcessedLine& line, const std::string& value);
    // What it does as it arrives from another program, never queued; null for the others.
    void (*onArrival)(Domira& app, LogSource source);
};

// Every directive: the processor, the bus, the schedule and the help page's list read this.
std::span<const Directive> Directives();

// The directive a command string names, or null: the word of a string without "=", or the name
// up to and including the first "=".
const Directive* FindDirective(const std::string& command);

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
