#include "core/drivers/cm15a/cm15a_interface.h"

#include "core/drivers/sent_events.h"

#include <cctype>

namespace domira {

std::array<bool, 16> RelayedHouses(const std::string& setting) {
    std::array<bool, 16> houses{};
    for (char c : setting) {
        int h = std::toupper(static_cast<unsigned char>(c)) - 'A';
        if (h >= 0 && h < 16)
            houses[static_cast<size_t>(h)] = true;
    }
    return houses;
}

int Cm15aInterface::monitoredHouse() const {
    int code = context_.memory.monitoredHouseCode;
    return code < 0 ? 0 : HouseIndexOfCode(code >> 4);
}

Result Cm15aInterface::send(const X10Command& c) {
    // As on a serial port: a device that could not be opened fails the command with its
    // error (the port problem then refuses the ones after it).
    if (Result rc = ready(); rc != Ok)
        return rc;
    DriverSettings s = context_.settings();
    Result rc = driver_.send(c.house, c.unit, c.function, c.level, {s.shortWait, s.longWait});
    if (rc == Ok && events.sent)
        for (const PowerLineEvent& e : Cm11aSentEvents(c))
            events.sent(e);
    return rc;
}

Result Cm15aInterface::setClock() {
    // As on a serial port: a device that could not be opened fails the command with its
    // error (the port problem then refuses the ones after it).
    if (Result rc = ready(); rc != Ok)
        return rc;
    return driver_.setClock(monitoredHouse());
}

std::string Cm15aInterface::serveIncoming() {
    auto report = driver_.serveOne(monitoredHouse());
    if (!report)
        return {};
    if (report->rf)
        report->events = RelayedEvents(*report->rf, RelayedHouses(context_.settings().rfRelay));
    return tell(*report);
}

} // namespace domira
