#include "core/drivers/usb/frame_exchange.h"

#include "core/drivers/result_code.h"
#include "platform/run_error.h"

#include <cmath>

namespace domira {

namespace {
constexpr double SecondsPerDay = 86400.0;
}

double FrameExchange::elapsedSeconds(double start) {
    double now = clock_.now().secondsSinceMidnight();
    if (now < start)
        now += SecondsPerDay;
    return now - start;
}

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
    double start = clock_.now().secondsSinceMidnight();
    for (;;) {
        UsbFrame in;
        while (device_.takeFrame(in)) {
            if (answer(in))
                return Ok;
            kept_.push_back(std::move(in));
        }
        if (!device_.isOpen())
            return static_cast<int16_t>(errnum::DeviceLost);
        double leftMs = waitMs - elapsedSeconds(start) * 1000.0;
        if (leftMs <= 0)
            return NoResponse;
        pump_.waitForEvents(std::max(1, static_cast<int>(std::ceil(leftMs))));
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
