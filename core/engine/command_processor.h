#pragma once

#include <cstdint>
#include <string>

namespace domira {

struct Domira;

// Performs one queue line: a directive, or an X10 command through the selected interface.
void ProcessCommand(Domira& app, const std::string& line);

int16_t DispatchSend(Domira& app, int16_t House, int16_t Unit, int16_t Cmd, int16_t Level);
int16_t DispatchClockToPc(Domira& app);
bool SetCommPort(Domira& app, int16_t CommPort);
bool SetInterface(Domira& app, const std::string& Interface);

// The status text suffix of a result code (";OK", ";Error  13", ...).
std::string ResultSuffix(int16_t rc);

} // namespace domira
