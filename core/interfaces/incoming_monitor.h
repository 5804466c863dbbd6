#pragma once

#include "core/modules/power_line_event.h"

#include <functional>
#include <string>

namespace domira {

struct Domira;

// Told what a call decoded: each address and function of an upload or a CP290 report, then the
// call's text, shown or not. An empty member is skipped.
struct IncomingObserver {
    std::function<void(const PowerLineEvent&)> onTraffic;
    std::function<void(const std::string&)> onText;
};

// Takes what the interface sent of its own accord off the line, answers it, shows and logs it.
void ServeIncoming(Domira& app);
void DecodeCp290Report(Domira& app, std::string& CommandS);
void Cp290UnitList(const std::string& UnitString, std::string& BuildString);

} // namespace domira
