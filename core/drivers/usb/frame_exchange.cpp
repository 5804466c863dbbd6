#include "core/drivers/usb/frame_exchange.h"

#include "core/drivers/result_code.h"
#include "platform/run_error.h"

#include <algorithm>

namespace domira {

int16_t FrameExchange::send(const UsbFrame& frame) {
    try {
        device_.send(frame);
    } catch (const RunError& e) {
        return static_cast<int16_t>(e.number());
    }
    return Ok;
}

int16_t FrameExchange::exchange(const UsbFrame& frame, int waitMs,
                                const std::function<bool(const UsbFrame&)>& answer) {
    if (int16_t rc = send(frame); rc != Ok)
        return rc;
    // A deadline on the monotonic clock: setting the PC clock during the wait cannot move it.
    const int64_t deadline = clock_.monotonicMs() + waitMs;
    for (;;) {
        UsbFrame in;
        while (device_.takeFrame(in)) {
            if (answer(in))
                return Ok;
            kept_.push_back(std::move(in));
        }
        if (!device_.isOpen())
            return static_cast<int16_t>(errnum::DeviceLost);
        const int64_t leftMs = deadline - clock_.monotonicMs();
        if (leftMs <= 0)
            return NoResponse;
        pump_.waitForEvents(static_cast<int>(leftMs));
    }
}

bool FrameExchange::next(UsbFrame& frame) {
    if (!kept_.empty()) {
        frame = std::move(kept_.front());
        kept_.pop_front();
        return true;
    }
    return device_.takeFrame(frame);
}

} // namespace domira
