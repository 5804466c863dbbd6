#pragma once

#include "tools/x10sim/peer.h"

namespace domira::x10sim {

// The W800RF32A: an RF receiver on the serial line. It answers the hello (F0 29) with 29 and
// otherwise only sends the four bytes of each RF message it hears.
class W800Peer : public Peer {
public:
    explicit W800Peer(SimContext& ctx) : Peer(ctx) {}

    void receive(std::uint8_t byte) override;
    bool command(const Words& words, std::string& error) override;

protected:
    bool midExchange() const override { return false; }
    void expire() override {}

private:
    bool helloStarted_ = false;
};

} // namespace domira::x10sim
