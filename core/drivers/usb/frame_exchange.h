#pragma once

#include "core/drivers/result.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/usb_device.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace domira {

using UsbFrame = std::vector<uint8_t>;

// A USB interface's frames as its driver uses them: it sends one and waits for the answer it is
// looking for, while what the interface reports of its own accord in the meantime is kept, in
// order, for the incoming monitor. The wait keeps the event loop running and never spins.
class FrameExchange {
public:
    FrameExchange(UsbDevice& device, EventPump& pump, Clock& clock)
        : device_(device), pump_(pump), clock_(clock) {}

    UsbDevice& device() { return device_; }

    // Ok, or the device's run-time error.
    Result send(const UsbFrame& frame);
    // Sends, then waits up to waitMs for a frame `answer` accepts. NoResponse when none came; a
    // device pulled meanwhile ends the wait with the run-time error errnum::DeviceLost.
    Result exchange(const UsbFrame& frame, int waitMs,
                    const std::function<bool(const UsbFrame&)>& answer);

    // The oldest frame not yet served: kept ones first.
    bool next(UsbFrame& frame);
    int waiting() const { return static_cast<int>(kept_.size()) + device_.waitingFrames(); }
    void forget() { kept_.clear(); }

private:
    UsbDevice& device_;
    EventPump& pump_;
    Clock& clock_;
    std::deque<UsbFrame> kept_;
};

} // namespace domira
