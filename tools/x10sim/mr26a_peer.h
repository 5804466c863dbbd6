#pragma once

#include "tools/x10sim/peer.h"

namespace domira::x10sim {

// The MR26A: an RF receiver on the serial line at 9600 baud. It is asked nothing and sends, for
// each standard X10 RF command it hears, D5 AA, the command's two code bytes and AD.
class Mr26aPeer : public Peer {
public:
    explicit Mr26aPeer(SimContext& ctx) : Peer(ctx) {}

    void receive(std::uint8_t byte) override;
    bool command(const Words& words, std::string& error) override;

protected:
    bool midExchange() const override { return false; }
    void expire() override {}
};

} // namespace domira::x10sim
