/*
 * Unpacks a transceiver report into a message after checking its type byte and length, and builds
 * such reports from four bytes.
 */
#include "core/drivers/x10rf/rf_report.h"

#include <bit>
#include <vector>

namespace domira::rf {

std::optional<RfMessage> DecodeRfReport(std::span<const uint8_t> r) {
    if (r.size() == 5 && r[0] == StandardReport)
        return DecodeRf(r.subspan(1, 4));
    if (r.size() != 7 || r[0] != SecurityReport)
        return std::nullopt;
    // The XOR has odd parity exactly when both bytes together do: 0x01 and 0x03 give 0x02, one
    // bit, so that report is refused.
    if (std::popcount(static_cast<unsigned>(r[5] ^ r[6])) % 2 != 0)
        return std::nullopt;
    auto m = DecodeRf(r.subspan(1, 4));
    if (!m || m->kind != RfMessage::Kind::Security)
        return std::nullopt;
    return m;
}

std::vector<uint8_t> EncodeRfReport(const RfBytes& b, bool sensor) {
    if (sensor)
        return {SecurityReport, b[0], b[1], b[2], b[3], 0x00, 0x00};
    return {StandardReport, b[0], b[1], b[2], b[3]};
}

} // namespace domira::rf
