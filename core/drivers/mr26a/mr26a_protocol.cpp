#include "core/drivers/mr26a/mr26a_protocol.h"

namespace domira::mr26a {

namespace {

std::optional<rf::RfMessage> MessageOf(const std::array<uint8_t, FrameLength>& f) {
    if (f[0] != Header1 || f[1] != Header2 || f[4] != Footer)
        return std::nullopt;
    // The code bytes with the complements the air carried, for the one decoder of RF.
    const std::array<uint8_t, 4> air = {f[2], static_cast<uint8_t>(~f[2]), f[3],
                                        static_cast<uint8_t>(~f[3])};
    auto message = rf::DecodeRf(air);
    if (!message || message->kind != rf::RfMessage::Kind::Standard)
        return std::nullopt;
    return message;
}

} // namespace

// Gives up the first byte held and what follows it up to the next D5, again while what is left
// cannot start a frame.
void Deframer::resync(Result& result) {
    do {
        int from = 1;
        while (from < held_ && bytes_[static_cast<size_t>(from)] != Header1)
            ++from;
        for (int i = 0; i < from; ++i)
            result.droppedBytes[static_cast<size_t>(result.dropped++)] =
                bytes_[static_cast<size_t>(i)];
        for (int i = from; i < held_; ++i)
            bytes_[static_cast<size_t>(i - from)] = bytes_[static_cast<size_t>(i)];
        held_ -= from;
    } while (held_ >= 2 && bytes_[1] != Header2);
}

Deframer::Result Deframer::push(uint8_t byte) {
    Result result;
    if (held_ == 0 && byte != Header1) {
        result.droppedBytes[0] = byte;
        result.dropped = 1;
        return result;
    }
    bytes_[static_cast<size_t>(held_++)] = byte;
    // A wrong second byte is known at once.
    if (held_ == 2 && bytes_[1] != Header2) {
        resync(result);
        return result;
    }
    if (held_ < FrameLength)
        return result;
    result.message = MessageOf(bytes_);
    if (result.message)
        held_ = 0;
    else
        resync(result);
    return result;
}

Deframer::Result Deframer::gap() {
    Result result;
    for (int i = 0; i < held_; ++i)
        result.droppedBytes[static_cast<size_t>(result.dropped++)] = bytes_[static_cast<size_t>(i)];
    held_ = 0;
    return result;
}

} // namespace domira::mr26a
