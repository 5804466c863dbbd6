#include "core/drivers/cm19a/cm19a_protocol.h"

#include "core/drivers/x10rf/rf_report.h"

namespace domira::cm19a {

const std::array<Frame, 2>& StartupFrames() {
    static const std::array<Frame, 2> frames = {Frame{0x80, 0x01, 0x00, 0x20, 0x14},
                                                Frame{0x83, 0x01, 0x00, 0x20, 0x14}};
    return frames;
}

std::optional<Frame> RfFrame(const rf::StandardCommand& command) {
    auto bytes = rf::EncodeStandard(command);
    if (!bytes)
        return std::nullopt;
    return Frame{rf::StandardReport, (*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
}

Received Decode(std::span<const uint8_t> frame) {
    auto message = rf::DecodeRfReport(frame);
    if (message)
        return {message, rf::RfText(*message)};
    return {std::nullopt, rf::UndecodedText(frame)};
}

} // namespace domira::cm19a
