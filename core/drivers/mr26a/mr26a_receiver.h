#pragma once

#include "core/drivers/mr26a/mr26a_protocol.h"
#include "core/drivers/x10rf/serial_rf_receiver.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace domira {

// The MR26A on its own serial port: it is asked nothing, so all there is to do is to read what
// it sends and cut it into messages.
class Mr26aReceiver : public SerialRfReceiver {
public:
    Mr26aReceiver(SerialPort& port, Clock& clock) : port_(port), clock_(clock) {}

    static constexpr const char* LineSettings = "9600,N,8,1";
    static constexpr const char* Name = "MR26A";
    const char* name() const override { return Name; }
    const char* lineSettings() const override { return LineSettings; }

    bool hello() override { return true; }
    RfServed serve(int maxBytes) override;
    void reset() override {
        deframer_.gap();
        lastByteAt_ = -1;
    }

private:
    SerialPort& port_;
    Clock& clock_;
    mr26a::Deframer deframer_;
    int64_t lastByteAt_ = -1;
};

} // namespace domira
