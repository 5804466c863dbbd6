#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tools/x10sim/event_log.h"
#include "tools/x10sim/faults.h"
#include "tools/x10sim/modules.h"
#include "tools/x10sim/scheduler.h"
#include "tools/x10sim/sim_clock.h"
#include "tools/x10sim/wire.h"

namespace domira::x10sim {

using Words = std::vector<std::string>;

// Everything a simulated interface works on, owned by the program and passed by reference.
struct SimContext {
    EventLog& log;
    Scheduler& scheduler;
    Wire& wire;
    SimClock& clock;
    ModuleBank& modules;
    const Faults& faults;
    int house = 0;          // monitored house (CM11A, CP10A) or base house code (CP290), index
    int cp10aStatus = 0x2A; // the byte after the house code in a CP10A status reply
};

// A bytes message from Domira that was started but not finished is dropped after this.
constexpr auto kExchangeTimeout = std::chrono::seconds(2);

// The protocol side of one interface model.
class Peer {
public:
    explicit Peer(SimContext& ctx) : ctx_(ctx) {}
    virtual ~Peer();

    virtual void receive(std::uint8_t byte) = 0;
    // A command from stdin for this model only. Returns false when the word is not one of its
    // commands; `error` is set when it is one but could not be done.
    virtual bool command(const Words& words, std::string& error) = 0;
    // Called after received bytes and timers: lets deferred unsolicited traffic out.
    void releaseDeferred();
    // The interface clock was set from the console: what runs by it looks again.
    virtual void clockChanged() {}

protected:
    // True while a message from Domira is half received or its exchange is not finished.
    virtual bool midExchange() const = 0;
    // Forgets a message or exchange that Domira left unfinished.
    virtual void expire() = 0;
    // Records activity on the line; a message still unfinished kExchangeTimeout after the last
    // byte either way is expired.
    void touch();
    // A real interface does not poll in the middle of an exchange.
    bool busy() const { return midExchange() || ctx_.wire.answerPending(); }
    // Unsolicited traffic waits until the line is quiet.
    void whenIdle(std::function<void()> action);
    void noteIncomplete(const Bytes& bytes);

    SimContext& ctx_;

private:
    void checkExpiry();

    std::deque<std::function<void()>> deferred_;
    SteadyClock::time_point lastActivity_{};
    Scheduler::Id expiryTimer_ = 0;
};

} // namespace domira::x10sim
