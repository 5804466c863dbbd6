#pragma once

#include <string>

namespace domira {

struct Domira;

// Takes what the interface sent of its own accord off the line, answers it, shows and logs it.
void ServeIncoming(Domira& app);
void DecodeCp290Report(Domira& app, std::string& CommandS);
void Cp290UnitList(const std::string& UnitString, std::string& BuildString);

} // namespace domira
