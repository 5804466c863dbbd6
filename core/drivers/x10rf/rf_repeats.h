#pragma once

#include "core/x10/rf_frames.h"

#include <cstdint>
#include <optional>

namespace domira::rf {

// A transmitter sends each message several times (a remote for as long as its button is down,
// a sensor a burst of five or so): the copies are one message. A standard ON or OFF, or a
// security message, that comes again within RepeatMs of its last copy is a repeat; each copy
// holds the window open, so a button held down stays one press. DIM and BRIGHT are never
// repeats: a held button dims on, step after step. Shared by every receiver.
class RepeatFilter {
public:
    static constexpr int64_t RepeatMs = 1000;

    // True when `message`, heard at `nowMs` (a monotonic clock), is a copy of the last one.
    bool repeat(const RfMessage& message, int64_t nowMs);
    // Forgets the last message (the receiver was lost: what comes after it is new).
    void reset() { last_.reset(); }

private:
    std::optional<RfMessage> last_;
    int64_t lastAt_ = 0;
};

} // namespace domira::rf
