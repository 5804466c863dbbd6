// Any byte stream from an MR26A, with gaps where a byte's top bit says so: the deframer never
// holds more than a frame, gives up no byte twice, and every byte is either in a message, given
// up, or still held at the end.
#include "core/drivers/mr26a/mr26a_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    domira::mr26a::Deframer d;
    size_t messages = 0, dropped = 0, taken = 0;
    for (size_t i = 0; i < size; ++i) {
        if (i % 7 == 6 && (data[i] & 0x80)) {
            dropped += static_cast<size_t>(d.gap().dropped);
            continue;
        }
        ++taken;
        auto r = d.push(data[i]);
        messages += r.message ? 1 : 0;
        dropped += static_cast<size_t>(r.dropped);
        if (r.dropped > domira::mr26a::FrameLength || d.held() >= domira::mr26a::FrameLength ||
            (r.message && r.dropped))
            __builtin_trap();
    }
    if (messages * domira::mr26a::FrameLength + dropped + static_cast<size_t>(d.held()) != taken)
        __builtin_trap();
    return 0;
}
