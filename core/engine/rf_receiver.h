#pragma once

#include "core/drivers/w800rf32/w800rf32_receiver.h"
#include "platform/serial_port.h"

#include <memory>
#include <string>

namespace domira {

struct Domira;

// [RF] of the settings file: an RF receiver on a serial port of its own, beside whatever
// interface drives the power line.
struct RfReceiverSettings {
    std::string receiver; // "W800RF32A", or empty for none
    std::string port;     // its device, /dev/ttyUSB1 say
};
RfReceiverSettings ReadRfReceiverSettings(const std::string& iniPath);

// The RF receiver at work: opened at start, what it hears told as the interface's traffic is
// (the label and the log when incoming transmissions are logged, the traffic observers, the
// power-line events for the module table). It only listens, so it never waits inside the
// service loop: what arrives is served from the event loop.
class RfReceiver {
public:
    RfReceiver(Domira& app, SerialPort& port);
    ~RfReceiver();

    // Opens the receiver of the settings; false (and a line in the log) when it cannot.
    bool start(const RfReceiverSettings& settings);
    bool running() const { return running_; }
    void serve();

private:
    Domira& app_;
    SerialPort& port_;
    W800rf32Receiver receiver_;
    bool running_ = false;
    bool servePosted_ = false;
};

} // namespace domira
