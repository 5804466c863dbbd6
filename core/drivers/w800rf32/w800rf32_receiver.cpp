#include "core/drivers/w800rf32/w800rf32_receiver.h"

namespace domira {

namespace {
// The receiver sends a message's four bytes back to back (8 ms at 4800 baud); a pause longer
// than this starts a new message.
constexpr int64_t GapMs = 100;
constexpr int HelloWaitMs = 1000;
} // namespace

bool W800rf32Receiver::hello() {
    port_.discardInput();
    for (uint8_t b : w800rf32::Hello)
        port_.writeByte(b);
    const int64_t deadline = clock_.monotonicMs() + HelloWaitMs;
    for (;;) {
        while (port_.waitingCount() > 0)
            if (port_.readByte() == w800rf32::HelloAnswer)
                return true;
        const int64_t leftMs = deadline - clock_.monotonicMs();
        if (leftMs <= 0)
            return false;
        pump_.waitForEvents(static_cast<int>(leftMs));
    }
}

RfServed W800rf32Receiver::serve(int maxBytes) {
    RfServed served;
    const int64_t now = clock_.monotonicMs();
    if (lastByteAt_ >= 0 && now - lastByteAt_ > GapMs) {
        for (uint8_t b : deframer_.held())
            served.drop(b);
        deframer_.gap();
    }
    int read = 0;
    while (port_.waitingCount() > 0) {
        if (read++ >= maxBytes) {
            served.more = true;
            break;
        }
        auto r = deframer_.push(port_.readByte());
        if (r.dropped)
            served.drop(r.droppedByte);
        if (r.message)
            served.heard.push_back({rf::RfText(*r.message), {}, r.message});
        lastByteAt_ = now;
    }
    return served;
}

} // namespace domira
