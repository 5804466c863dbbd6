#pragma once

#include "core/drivers/x10_interface.h"
#include "core/modules/levels.h"

namespace domira {

// What a command in the X10 function numbering put on the power line (or the air): the address,
// then the function. Every model but the CP290 sends these; inline, as it runs for every command
// performed.
inline SentTraffic Cm11aSentEvents(const X10Command& c) {
    if (c.house < 0 || c.house > 15 || c.unit < -1 || c.unit > 15 || c.function < 0 ||
        c.function > 15)
        return {};
    // What the wire carries: the dims sent, 22 of them the whole range.
    int amount = c.function == x10::Dim || c.function == x10::Bright ? AmountOfSteps(c.level) : -1;
    // Without a unit the CM11A still sends an address: that of unit 1.
    return SentTraffic(PowerLineEvent::address(c.house, c.unit < 0 ? 0 : c.unit),
                       PowerLineEvent::functionFor(c.house, c.function, amount));
}

} // namespace domira
