/*
 * Mirrors the bits of each byte between the receiver's order and the decoder's, and slides a
 * four-byte window over the stream until its content decodes.
 */
#include "core/drivers/w800rf32/w800rf32_protocol.h"

namespace domira::w800rf32 {

namespace {

uint8_t Reversed(uint8_t b) {
    uint8_t r = 0;
    // Bit i moves to bit 7 - i: 0x29 (00101001) becomes 0x94 (10010100).
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            r |= static_cast<uint8_t>(0x80 >> i);
    return r;
}

} // namespace

std::array<uint8_t, 4> Wire(const rf::RfBytes& b) {
    return {Reversed(b[0]), Reversed(b[1]), Reversed(b[2]), Reversed(b[3])};
}

Deframer::Result Deframer::push(uint8_t byte) {
    Result result;
    bytes_[held_++] = byte;
    if (held_ < MessageLength)
        return result;
    rf::RfBytes message = Wire(bytes_); // reversing twice gives the bytes back
    result.message = rf::DecodeRf(message);
    if (result.message) {
        held_ = 0;
        return result;
    }
    // Only the oldest byte is given up, since the other three may be the start of a message.
    result.dropped.push_back(bytes_[0]);
    for (int i = 1; i < MessageLength; ++i)
        bytes_[i - 1] = bytes_[i];
    held_ = MessageLength - 1;
    return result;
}

} // namespace domira::w800rf32
