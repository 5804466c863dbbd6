/*
 * Sends a frame and sorts what arrives until the answer turns up: frames the callback refuses go
 * to the back of kept_, and next() hands those out before it takes new ones from the device. The
 * accepted frame is not kept, so the callback must take what it needs from it.
 */
#include "core/drivers/usb/frame_exchange.h"

#include "core/drivers/result.h"
#include "platform/run_error.h"

#include <algorithm>

namespace domira {

Result FrameExchange::send(const UsbFrame& frame) {
    try {
        device_.send(frame);
    } catch (const RunError& e) {
        return Result::RunTimeError(e);
    }
    return Ok;
}

Result FrameExchange::exchange(const UsbFrame& frame, int waitMs,
                               const std::function<bool(const UsbFrame&)>& answer) {
    if (Result rc = send(frame); rc != Ok)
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
        // Checked only once the queue is drained, so an answer that arrived before the device
        // closed still counts.
        if (!device_.isOpen())
            return Result::RunTimeError(errnum::DeviceLost, "The USB interface went away");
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
