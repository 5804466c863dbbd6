#include "core/drivers/w800rf32/w800rf32_protocol.h"

namespace domira::w800rf32 {

Deframer::Result Deframer::push(uint8_t byte) {
    Result result;
    bytes_[held_++] = byte;
    if (held_ < MessageLength)
        return result;
    result.message = rf::DecodeRf(bytes_);
    if (result.message) {
        held_ = 0;
        return result;
    }
    // Not a message: the first byte goes, the next three may still start one.
    result.dropped = 1;
    result.droppedByte = bytes_[0];
    for (int i = 1; i < MessageLength; ++i)
        bytes_[i - 1] = bytes_[i];
    held_ = MessageLength - 1;
    return result;
}

} // namespace domira::w800rf32
