#pragma once

#include "core/drivers/x10rf/rf_repeats.h"
#include "core/drivers/x10rf/serial_rf_receiver.h"
#include "platform/serial_port.h"
#include "platform/timer.h"

#include <memory>
#include <string>

namespace domira {

struct Domira;
class RunError;

// [RF] of the settings file: an RF receiver on a serial port of its own, beside whatever
// interface drives the power line.
struct RfReceiverSettings {
    std::string receiver; // "W800RF32A", "MR26A", or empty for none
    std::string port;     // its device, /dev/ttyUSB1 say
};
RfReceiverSettings ReadRfReceiverSettings(const std::string& iniPath);

// The RF receiver at work: opened at start, what it hears told as the interface's traffic is
// (the label and the log when incoming transmissions are logged, the traffic observers, the
// power-line events for the module table). It only listens, so it never waits inside the
// service loop: what arrives is served from the event loop.
//
// The models: the W800RF32A and the MR26A, each cutting its own stream into the same messages.
// It never goes deaf for good: a port that fails or goes away (adapter pulled, read error,
// hang-up) is a port problem (a log line, the status text, the interface offline for the hub),
// and it is opened again every second until it is back. A remote's repeats are one message.
class RfReceiver {
public:
    RfReceiver(Domira& app, SerialPort& port);
    ~RfReceiver();

    // Starts the receiver of the settings; false (and a line in the log) when the settings name
    // none Domira can use. A port that cannot be opened yet is tried again until it can.
    bool start(const RfReceiverSettings& settings);
    bool running() const { return running_; }
    // The port is open and heard from.
    bool listening() const { return running_ && !lost_; }
    void serve();

    static constexpr int WatchMs = 1000;
    // Bytes one pass reads before it lets the event loop do other work.
    static constexpr int PassBytes = 4096;

private:
    bool open();
    void watch();
    void lose(const RunError& error, bool atStart = false);
    void say(const std::string& text);
    void postServe();

    Domira& app_;
    SerialPort& port_;
    // The model [RF] names, made at start.
    std::unique_ptr<SerialRfReceiver> receiver_;
    rf::RepeatFilter repeats_;
    std::unique_ptr<Timer> watch_;
    std::string device_;
    bool running_ = false;
    bool lost_ = false;
    bool servePosted_ = false;
};

} // namespace domira
