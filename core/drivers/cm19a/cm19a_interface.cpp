#include "core/drivers/cm19a/cm19a_interface.h"

#include "core/drivers/sent_events.h"

namespace domira {

Result Cm19aInterface::send(const X10Command& c) {
    // As on a serial port: a device that could not be opened fails the command with its
    // error (the port problem then refuses the ones after it).
    if (Result rc = ready(); rc != Ok)
        return rc;
    Result rc = driver_.send(c.house, c.unit, c.function);
    if (rc == Ok && events.sent)
        for (const PowerLineEvent& e : Cm11aSentEvents(c))
            events.sent(e);
    return rc;
}

std::string Cm19aInterface::serveIncoming() {
    auto report = driver_.serveOne();
    return report ? tell(*report) : std::string();
}

} // namespace domira
