#include "core/drivers/cm19a/cm19a_driver.h"

#include "core/drivers/result.h"

namespace domira {

std::optional<rf::StandardCommand> RfCommandOf(int house, int unit, int function) {
    if (house < 0 || house > 15)
        return std::nullopt;
    auto h = static_cast<int16_t>(house);
    switch (function) {
    case x10::On:
    case x10::Off:
        return rf::StandardCommand{h, static_cast<int16_t>((unit < 0 ? 0 : unit) + 1),
                                   function == x10::On ? rf::RfFunction::On : rf::RfFunction::Off};
    case x10::Dim:
        return rf::StandardCommand{h, 0, rf::RfFunction::Dim};
    case x10::Bright:
        return rf::StandardCommand{h, 0, rf::RfFunction::Bright};
    default:
        return std::nullopt;
    }
}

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
