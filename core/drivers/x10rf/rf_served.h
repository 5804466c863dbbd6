#pragma once

#include "core/drivers/heard_report.h"

#include <cstdint>
#include <vector>

namespace domira {

// What one pass over an RF receiver's serial input found: the messages, and the bytes that made
// none (counted, the first few kept for the log). A pass reads a bounded number of bytes, so a
// flood is served a slice at a time between the event loop's other work.
struct RfServed {
    static constexpr int SampleBytes = 8;

    std::vector<HeardReport> heard;
    int dropped = 0;
    std::vector<uint8_t> droppedSample;
    bool more = false; // bytes are still waiting after the pass's bound

    void drop(uint8_t byte) {
        ++dropped;
        if (droppedSample.size() < SampleBytes)
            droppedSample.push_back(byte);
    }
};

} // namespace domira
