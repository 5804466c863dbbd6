#pragma once

#include "core/x10/rf_frames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The W800RF32A: an RF receiver on a serial port at 4800 baud, 8N1. It sends four bytes for every
// RF message it hears, each byte least significant bit first (so reversed against what the USB
// transceivers report), and nothing else. A security device's id arrives as its eight-bit code.
namespace domira::w800rf32 {

constexpr int Baud = 4800;
constexpr int MessageLength = 4;

// Asked after opening: the receiver answers 0x29 to show it is there.
constexpr std::array<uint8_t, 2> Hello = {0xF0, 0x29};
constexpr uint8_t HelloAnswer = 0x29;

// The four bytes the receiver sends for the bytes of a message.
std::array<uint8_t, 4> Wire(const rf::RfBytes& bytes);

// Cuts the byte stream into messages. Bytes that do not make a message are dropped one at a
// time until four that do line up again; a gap in the stream (the receiver sends a message's
// four bytes together) starts afresh.
class Deframer {
public:
    struct Result {
        std::optional<rf::RfMessage> message;
        std::vector<uint8_t> dropped; // bytes given up on, for the log
    };
    Result push(uint8_t byte);
    void gap() { held_ = 0; }

private:
    std::array<uint8_t, MessageLength> bytes_{};
    int held_ = 0;
};

} // namespace domira::w800rf32
