#pragma once

#include "core/modules/power_line_event.h"

#include <functional>
#include <string>

namespace domira {

struct Domira;

// Told what a call decoded: each address and function of what the interface heard, then the
// call's text, shown or not. An empty member is skipped.
struct IncomingObserver {
    std::function<void(const PowerLineEvent&)> onTraffic;
    std::function<void(const std::string&)> onText;
};

// Has the interface serve what it sent of its own accord, then shows and logs its text.
void ServeIncoming(Domira& app);

} // namespace domira
