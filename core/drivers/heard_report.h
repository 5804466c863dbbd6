#pragma once

#include "core/modules/power_line_event.h"
#include "core/x10/rf_frames.h"

#include <optional>
#include <string>
#include <vector>

namespace domira {

// Something an interface or a receiver reported of its own accord, decoded: the text the label and
// the log show, the power-line traffic it carries, and the RF message.
struct HeardReport {
    std::string text;
    std::vector<PowerLineEvent> events;
    std::optional<rf::RfMessage> rf;
};

} // namespace domira
