#include "core/drivers/cm17a/cm17a_protocol.h"

namespace domira::cm17a {

std::optional<Frame> FrameOf(const rf::StandardCommand& command) {
    auto bytes = rf::EncodeStandard(command);
    if (!bytes)
        return std::nullopt;
    return Frame{Header1, Header2, (*bytes)[0], (*bytes)[2], Footer};
}

std::vector<Lines> LineSequence(const Frame& frame) {
    std::vector<Lines> states;
    states.reserve(FrameLength * 8 * 2);
    for (uint8_t byte : frame)
        for (int bit = 7; bit >= 0; --bit) {
            const bool one = (byte >> bit) & 1;
            states.push_back(one ? Lines{false, true} : Lines{true, false});
            states.push_back(Standby);
        }
    return states;
}

} // namespace domira::cm17a
