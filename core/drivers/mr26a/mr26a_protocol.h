#pragma once

#include "core/x10/rf_frames.h"

#include <array>
#include <cstdint>
#include <optional>

// The MR26A: an RF receiver on a serial port at 9600 baud, 8N1. For every standard X10 RF
// command it hears it sends five bytes: D5 AA, the command's two code bytes (their complements
// it has checked and leaves out), AD. It sends nothing else and is asked nothing.
namespace domira::mr26a {

constexpr int FrameLength = 5;
constexpr uint8_t Header1 = 0xD5;
constexpr uint8_t Header2 = 0xAA;
constexpr uint8_t Footer = 0xAD;

// Cuts the byte stream into messages, resynchronising on D5: bytes before a D5 are dropped, and
// a frame whose header, footer or code does not check out gives up its first byte only and is
// searched again from the next D5 it holds. It holds at most one frame's bytes.
class Deframer {
public:
    struct Result {
        std::optional<rf::RfMessage> message;
        // The bytes given up on by this push, oldest first.
        std::array<uint8_t, FrameLength> droppedBytes{};
        int dropped = 0;
    };
    Result push(uint8_t byte);
    // A pause in the stream: what is held belongs to no frame and is given up.
    Result gap();
    int held() const { return held_; }

private:
    void resync(Result& result);

    std::array<uint8_t, FrameLength> bytes_{};
    int held_ = 0;
};

} // namespace domira::mr26a
