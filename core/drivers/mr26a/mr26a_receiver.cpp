#include "core/drivers/mr26a/mr26a_receiver.h"

namespace domira {

namespace {
// The receiver sends a frame's five bytes back to back (5 ms at 9600 baud); a pause longer than
// this ends what was held.
constexpr int64_t GapMs = 100;
} // namespace

RfServed Mr26aReceiver::serve(int maxBytes) {
    RfServed served;
    const int64_t now = clock_.monotonicMs();
    auto drop = [&served](const mr26a::Deframer::Result& r) {
        for (int i = 0; i < r.dropped; ++i)
            served.drop(r.droppedBytes[static_cast<size_t>(i)]);
    };
    if (lastByteAt_ >= 0 && now - lastByteAt_ > GapMs)
        drop(deframer_.gap());
    int read = 0;
    while (port_.waitingCount() > 0) {
        if (read++ >= maxBytes) {
            served.more = true;
            break;
        }
        auto r = deframer_.push(port_.readByte());
        drop(r);
        if (r.message)
            served.heard.push_back({rf::RfText(*r.message), {}, r.message});
        lastByteAt_ = now;
    }
    return served;
}

} // namespace domira
