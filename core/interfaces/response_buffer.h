#pragma once

#include <array>
#include <cstdint>

namespace domira {

// The one reply buffer of all interface operations: slot i holds the i-th reply byte, or -1 when
// it was cleared and nothing has arrived since.
struct ResponseState {
    static constexpr int Slots = 21;
    std::array<int16_t, Slots> ResponseBuffer{};
    int16_t ExpectedCount = 0;
    int16_t ReceivedCount = 0;
    int16_t ChecksumStart = 0;

    ResponseState() { ResponseBuffer.fill(-1); }
};

} // namespace domira
