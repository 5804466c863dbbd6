#pragma once

#include "core/drivers/w800rf32/w800rf32_protocol.h"
#include "core/drivers/x10rf/rf_served.h"
#include "core/drivers/x10rf/serial_rf_receiver.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/serial_port.h"

namespace domira {

// The W800RF32A on its own serial port: it only listens, so all there is to do is to read what
// it sends and cut it into messages.
class W800rf32Receiver : public SerialRfReceiver {
public:
    W800rf32Receiver(SerialPort& port, EventPump& pump, Clock& clock)
        : port_(port), pump_(pump), clock_(clock) {}

    static constexpr const char* LineSettings = "4800,N,8,1";
    static constexpr const char* Name = "W800RF32A";
    const char* name() const override { return Name; }
    const char* lineSettings() const override { return LineSettings; }

    // Asks the receiver to show it is there; true when it answered within a second.
    bool hello() override;
    // The messages in what has arrived, reading at most maxBytes; throws the port's RunError.
    RfServed serve(int maxBytes) override;
    // The port was opened afresh: nothing held from before belongs to what comes.
    void reset() override {
        deframer_.gap();
        lastByteAt_ = -1;
    }

private:
    SerialPort& port_;
    EventPump& pump_;
    Clock& clock_;
    w800rf32::Deframer deframer_;
    int64_t lastByteAt_ = -1;
};

} // namespace domira
