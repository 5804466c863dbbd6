#include "core/drivers/cm15a/cm15a_driver.h"

#include "core/drivers/result.h"
#include "core/modules/levels.h"

namespace domira {

namespace {

bool IsReady(const UsbFrame& f) {
    return f.size() == 1 && f[0] == cm15a::Ready;
}

// A relayed dim or bright moves the lamp by what one press of a remote gives: two of the 22 steps.
constexpr int RfDimAmount = AmountOfSteps(2);

} // namespace

Result Cm15aDriver::exchange(const std::optional<cm15a::Frame>& frame, int waitSeconds) {
    if (!frame)
        return ReplyIncomplete; // not a command this interface can put on the line
    return frames_.exchange(*frame, waitSeconds * 1000, IsReady);
}

Result Cm15aDriver::send(int house, int unit, int function, int level, const Waits& waits) {
    // As the CM11A does: an address first (unit 1 when none is given), then the function.
    if (Result rc = exchange(cm15a::AddressFrame(house, unit < 0 ? 0 : unit), waits.shortWait);
        rc != Ok)
        return rc;
    int steps = function == x10::Dim || function == x10::Bright ? level : -1;
    return exchange(cm15a::FunctionFrame(house, function, steps), waits.longWait);
}

Result Cm15aDriver::sendRf(const rf::StandardCommand& command, const Waits& waits) {
    return exchange(cm15a::RfFrame(command), waits.longWait);
}

Result Cm15aDriver::setClock(int monitoredHouse) {
    return frames_.send(cm15a::ClockFrame(clock_.now(), monitoredHouse));
}

std::optional<HeardReport> Cm15aDriver::serveOne(int monitoredHouse) {
    UsbFrame frame;
    if (!frames_.next(frame))
        return std::nullopt;
    cm15a::Received r = cm15a::Decode(frame);
    switch (r.kind) {
    case cm15a::Received::Kind::Ready:
        return HeardReport{}; // late Ready of a command that timed out: nothing to show
    case cm15a::Received::Kind::ClockRequest: {
        Result rc = setClock(monitoredHouse);
        return HeardReport{rc == Ok ? "Interface Power-Fail Poll; Clock Sync OK"
                                    : "Interface Power-Fail Poll; Clock Sync Failed " +
                                          std::to_string(rc.number()),
                           {},
                           {}};
    }
    default:
        return HeardReport{r.text, r.events, r.rf};
    }
}

std::vector<PowerLineEvent> RelayedEvents(const rf::RfMessage& m,
                                          const std::array<bool, 16>& relayed) {
    if (m.kind != rf::RfMessage::Kind::Standard)
        return {};
    const rf::StandardCommand& c = m.standard;
    if (c.house < 0 || c.house > 15 || !relayed[static_cast<size_t>(c.house)])
        return {};
    std::vector<PowerLineEvent> events;
    if (c.unit > 0)
        events.push_back(PowerLineEvent::address(c.house, c.unit - 1));
    switch (c.function) {
    case rf::RfFunction::On:
        events.push_back(PowerLineEvent::functionFor(c.house, x10::On));
        break;
    case rf::RfFunction::Off:
        events.push_back(PowerLineEvent::functionFor(c.house, x10::Off));
        break;
    case rf::RfFunction::Dim:
        events.push_back(PowerLineEvent::functionFor(c.house, x10::Dim, RfDimAmount));
        break;
    case rf::RfFunction::Bright:
        events.push_back(PowerLineEvent::functionFor(c.house, x10::Bright, RfDimAmount));
        break;
    }
    return events;
}

} // namespace domira
