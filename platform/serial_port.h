#pragma once

#include "platform/link.h"

#include <cstdint>
#include <string>

namespace domira {

// The serial-port control: one device, raw 8N1 without flow control, every byte passes unchanged.
// Every failing operation throws RunError with a number and a description a user can act on.
class SerialPort : public Link {
public:
    LinkKind kind() const override { return LinkKind::Serial; }
    // Port number 1..8; mapped to a device by the platform.
    virtual void setPortNumber(int port) = 0;
    // "600,N,8,1" or "4800,N,8,1".
    virtual void setSettings(const std::string& settings) = 0;
    // Sets the modem control lines DTR and RTS of the open port (true: asserted, the line high).
    // A device powered and driven through them alone (the CM17A) needs nothing else.
    virtual void setModemLines(bool dtr, bool rts) = 0;
};

} // namespace domira
