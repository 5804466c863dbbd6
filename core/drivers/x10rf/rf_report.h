#pragma once

#include "core/x10/rf_frames.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace domira::rf {

// The USB transceivers' report of one RF message, from its type byte on: 0x20 and the four bytes
// of a standard command (or an eight-bit security remote), 0x29 and a security sensor's four
// bytes followed by two more of its id, whose parity must be even.
constexpr uint8_t StandardReport = 0x20;
constexpr uint8_t SecurityReport = 0x29;

std::optional<RfMessage> DecodeRfReport(std::span<const uint8_t> report);

// The report the simulated transceiver sends for a message (a sensor's two extra id bytes are
// zero).
std::vector<uint8_t> EncodeRfReport(const RfBytes& bytes, bool sensor);

} // namespace domira::rf
