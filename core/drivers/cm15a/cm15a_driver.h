#pragma once

#include "core/drivers/cm15a/cm15a_protocol.h"
#include "core/drivers/heard_report.h"
#include "core/drivers/usb/frame_exchange.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace domira {

// The CM15A's work on its frames: the CM11A's commands with the CM11A's outcomes, RF commands,
// and what it reports (the clock it asks for is set from the PC's).
class Cm15aDriver {
public:
    Cm15aDriver(FrameExchange& frames, Clock& clock) : frames_(frames), clock_(clock) {}

    // Reply waits, in seconds: for the address to be taken, for the function to be on the line.
    struct Waits {
        int shortWait = 10;
        int longWait = 20;
    };

    // An X10 command in the power line's numbering: house 0..15, unit index 0..15 or -1, the
    // function, dim steps 0..22 or -1. Ends with a run-time error of the device when one happened.
    Result send(int house, int unit, int function, int level, const Waits& waits);
    Result sendRf(const rf::StandardCommand& command, const Waits& waits);
    // The interface's clock, set to the PC's, with the house it monitors.
    Result setClock(int monitoredHouse);

    // One report waiting, answered where it asks for something; nullopt when none waits.
    std::optional<HeardReport> serveOne(int monitoredHouse);

private:
    Result exchange(const std::optional<cm15a::Frame>& frame, int waitSeconds);

    FrameExchange& frames_;
    Clock& clock_;
};

// What a standard RF command does on the power line when the interface relays its house there
// (an address and a function, as if heard on the line); nothing for the houses it does not relay
// and for security messages.
std::vector<PowerLineEvent> RelayedEvents(const rf::RfMessage& message,
                                          const std::array<bool, 16>& relayedHouses);

} // namespace domira
