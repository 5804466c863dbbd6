#pragma once

#include "core/x10/rf_frames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The CM19A on USB (0bc7:0002): an RF transceiver and nothing else. It sends what it is given
// over the air, gives no answer, and reports every RF message it hears as one IN transfer.
namespace domira::cm19a {

// The USB device descriptor's 16-bit ids.
constexpr uint16_t VendorId = 0x0BC7;
constexpr uint16_t ProductId = 0x0002;

using Frame = std::vector<uint8_t>;

// What it needs after it is opened before it reports what it hears.
const std::array<Frame, 2>& StartupFrames();

std::optional<Frame> RfFrame(const rf::StandardCommand& command);

struct Received {
    std::optional<rf::RfMessage> rf; // nullopt: not a report it makes
    std::string text;                // what the label shows
};

Received Decode(std::span<const uint8_t> frame);

} // namespace domira::cm19a
