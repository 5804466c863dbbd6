#pragma once

#include <array>

#include "tools/x10sim/event_log.h"
#include "tools/x10sim/modules.h"
#include "tools/x10sim/options.h"
#include "tools/x10sim/peer.h"
#include "tools/x10sim/scheduler.h"
#include "tools/x10sim/sim_clock.h"
#include "tools/x10sim/usb_socket.h"

namespace domira::x10sim {

// The CM15A (power line and RF) or the CM19A (RF only) on the simulated USB socket: it answers
// each power-line or RF command Domira sends with Ready (CM15A) or nothing (CM19A), keeps the
// modules, asks for its clock when plugged in (CM15A), relays RF commands for the houses of
// --relay to the power line, and reports what the console makes it hear.
class UsbSimulator {
public:
    UsbSimulator(const Options& options, UsbSocket& socket, EventLog& log);

    // The program's loop calls these.
    void connected();
    void frameFromDomira(const Bytes& frame);
    void commandLine(const std::string& line);
    bool quitRequested() const { return quit_; }

private:
    bool cm15a() const { return model_ == Model::Cm15a; }
    void powerLine(const Bytes& frame);
    void clockSet(const Bytes& frame);
    void rfSent(const Bytes& payload);
    void ready();
    bool command(const Words& words, std::string& error);
    void hear(const Words& words, std::string& error);

    Model model_;
    UsbSocket& socket_;
    EventLog& log_;
    ModuleBank modules_;
    SimClock clock_;
    std::array<bool, 16> relay_{};
    bool quit_ = false;
    bool silent_ = false; // answers nothing (an interface that hangs)
};

} // namespace domira::x10sim
