#pragma once

#include <string>

namespace domira {

struct Domira;

// Takes what the interface sent of its own accord off the line, answers it, shows and logs it.
void Process_INBOUND(Domira& app);
void CP290_Decode_Command(Domira& app, std::string& CommandS);
void CP290_Build_Unit(const std::string& UnitString, std::string& BuildString);

} // namespace domira
