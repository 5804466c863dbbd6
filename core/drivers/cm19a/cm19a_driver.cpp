#include "core/drivers/cm19a/cm19a_driver.h"

#include "core/drivers/result.h"
#include "core/drivers/x10rf/rf_command.h"

namespace domira {

Result Cm19aDriver::start() {
    for (const cm19a::Frame& f : cm19a::StartupFrames())
        if (Result rc = frames_.send(f); rc != Ok)
            return rc;
    return Ok;
}

Result Cm19aDriver::send(int house, int unit, int function) {
    auto command = RfCommandOf(house, unit, function);
    auto frame = command ? cm19a::RfFrame(*command) : std::nullopt;
    if (!frame)
        return ReplyIncomplete;
    return frames_.send(*frame);
}

std::optional<HeardReport> Cm19aDriver::serveOne() {
    UsbFrame frame;
    if (!frames_.next(frame))
        return std::nullopt;
    cm19a::Received r = cm19a::Decode(frame);
    return HeardReport{r.text, {}, r.rf};
}

} // namespace domira
