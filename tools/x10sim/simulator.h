#pragma once

#include <memory>

#include "tools/x10sim/console.h"
#include "tools/x10sim/event_log.h"
#include "tools/x10sim/options.h"
#include "tools/x10sim/peer.h"

namespace domira::x10sim {

// The whole simulated interface: its state, its protocol and its command console, fed by the
// program's poll() loop (or by a test).
class Simulator {
public:
    Simulator(const Options& options, int masterFd, EventLog& log);

    void fromDomira(const Bytes& bytes);
    void commandLine(const std::string& line);
    void runTimers();
    std::optional<SteadyClock::time_point> nextDeadline() const {
        return scheduler_.nextDeadline();
    }

    bool wantsWrite() const { return wire_.hasOutput(); }
    void flushWrites() { wire_.flush(); }
    bool quitRequested() const { return console_.quitRequested(); }

private:
    Faults faults_;
    Scheduler scheduler_;
    SimClock clock_;
    ModuleBank modules_;
    Wire wire_;
    SimContext ctx_;
    std::unique_ptr<Peer> peer_;
    Console console_;
};

} // namespace domira::x10sim
