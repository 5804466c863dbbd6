#pragma once

#include "core/x10/rf_frames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

// The W800RF32A: an RF receiver on a serial port at 4800 baud, 8N1. It sends the four bytes of
// every RF message it hears as they were on the air, the same bytes the USB transceivers report
// (house A ON unit 1 is 60 9F 00 FF), and nothing else. A security device's id arrives as its
// eight-bit code.
namespace domira::w800rf32 {

constexpr int Baud = 4800;
constexpr int MessageLength = 4;

// Asked after opening: the receiver answers 0x29 to show it is there.
constexpr std::array<uint8_t, 2> Hello = {0xF0, 0x29};
constexpr uint8_t HelloAnswer = 0x29;

// Cuts the byte stream into messages. Bytes that do not make a message are dropped one at a
// time until four that do line up again; a gap in the stream (the receiver sends a message's
// four bytes together) starts afresh. It holds at most one message's bytes, whatever arrives.
class Deframer {
public:
    struct Result {
        std::optional<rf::RfMessage> message;
        int dropped = 0;         // bytes given up on by this push
        uint8_t droppedByte = 0; // the one given up on (a push drops at most one)
    };
    Result push(uint8_t byte);
    // The bytes held, given up on: the receiver's log counts them as dropped.
    int gap() { return std::exchange(held_, 0); }
    std::span<const uint8_t> held() const {
        return std::span<const uint8_t>(bytes_).first(static_cast<size_t>(held_));
    }

private:
    std::array<uint8_t, MessageLength> bytes_{};
    int held_ = 0;
};

} // namespace domira::w800rf32
