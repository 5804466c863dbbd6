#pragma once

#include "core/drivers/cm17a/cm17a_protocol.h"
#include "core/drivers/serial/serial_interface.h"

namespace domira {

// The CM17A on its serial port: X10 commands over the air (ON, OFF, DIM and BRIGHT have an RF
// form), told through the modem lines. It gives no answer, so a command is done once its bits
// are out; it keeps no clock and hears nothing.
class Cm17aInterface : public SerialInterface {
public:
    using SerialInterface::SerialInterface;

    // Opens the port and, when it was closed, resets and powers up the device, whoever opens it
    // (a command, or the start with MonopolizeCommPort).
    void open() override;
    Result send(const X10Command& command) override;
    std::string serveIncoming() override { return {}; }

private:
    void setLines(const cm17a::Lines& lines);
    void hold(const cm17a::Lines& lines, int ms);
};

} // namespace domira
