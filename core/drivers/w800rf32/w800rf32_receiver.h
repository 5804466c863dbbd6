#pragma once

#include "core/drivers/heard_report.h"
#include "core/drivers/w800rf32/w800rf32_protocol.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/serial_port.h"

#include <vector>

namespace domira {

// The W800RF32A on its own serial port: it only listens, so all there is to do is to read what
// it sends and cut it into messages.
class W800rf32Receiver {
public:
    W800rf32Receiver(SerialPort& port, EventPump& pump, Clock& clock)
        : port_(port), pump_(pump), clock_(clock) {}

    static constexpr const char* LineSettings = "4800,N,8,1";

    // Asks the receiver to show it is there; true when it answered within a second.
    bool hello();
    // Every message in what has arrived; bytes that made none are reported as undecoded.
    std::vector<HeardReport> serve();

private:
    SerialPort& port_;
    EventPump& pump_;
    Clock& clock_;
    w800rf32::Deframer deframer_;
    int64_t lastByteAt_ = -1;
};

} // namespace domira
