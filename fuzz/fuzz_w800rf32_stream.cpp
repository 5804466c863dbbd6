// Any byte stream from a W800RF32A, with gaps where a byte's top bit says so: the deframer
// never holds more than a message and drops only what makes none.
#include "core/drivers/w800rf32/w800rf32_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    domira::w800rf32::Deframer d;
    size_t messages = 0, dropped = 0, gaps = 0;
    for (size_t i = 0; i < size; ++i) {
        if (i % 7 == 6 && (data[i] & 0x80)) {
            dropped += static_cast<size_t>(d.gap());
            ++gaps;
            continue;
        }
        auto r = d.push(data[i]);
        messages += r.message ? 1 : 0;
        dropped += static_cast<size_t>(r.dropped);
        if (r.dropped > 1 || (r.message && r.dropped))
            __builtin_trap();
    }
    if (messages * 4 + dropped + gaps > size)
        __builtin_trap();
    return 0;
}
