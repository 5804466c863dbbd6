#pragma once

#include "tools/x10sim/peer.h"

namespace domira::x10sim {

// The CP290: every message is sixteen 0xFF, a command byte and its data; answers are an
// acknowledgement (six 0xFF and a status byte), a report of a transmitted command, or the clock.
class Cp290Peer : public Peer {
public:
    explicit Cp290Peer(SimContext& ctx) : Peer(ctx) {}

    void receive(std::uint8_t byte) override;
    bool command(const Words& words, std::string& error) override;

protected:
    bool midExchange() const override { return !message_.empty(); }
    void expire() override;

private:
    void startCommand(std::uint8_t byte);
    void finishMessage();
    void directCommand(const Bytes& data);
    void setClock(const Bytes& data);
    Bytes acknowledgement() const;
    Bytes report(int reportCode, int house, std::uint8_t units9to16, std::uint8_t units1to8) const;
    Bytes clockReply() const;
    std::uint8_t statusByte() const { return ctx_.faults.status0 ? 0 : 1; }

    Bytes message_;    // preamble, command byte and data received so far
    int preamble_ = 0; // 0xFF bytes in a row before the command byte
    std::size_t dataLength_ = 0;
    bool inData_ = false;
};

} // namespace domira::x10sim
