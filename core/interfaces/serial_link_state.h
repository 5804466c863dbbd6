#pragma once

#include <array>
#include <cstdint>

namespace domira {

// The one reply buffer of all interface operations: slot i holds the i-th reply byte, or -1 when
// it was cleared and nothing has arrived since.
struct ReplyBuffer {
    static constexpr int Slots = 21;
    std::array<int16_t, Slots> bytes{};
    int16_t expected = 0;
    int16_t received = 0;
    int16_t checksumStart = 0;

    ReplyBuffer() { bytes.fill(-1); }
};

// What the serial link keeps between operations.
struct SerialLinkState {
    ReplyBuffer reply;
    // The error of the last failed open; above 0 it refuses every further operation until the
    // port setting changes.
    int16_t portError = 0;
    // The interfaces' codes of the house letters A to P.
    std::array<int16_t, 16> houseCodes{};
};

} // namespace domira
