#include "platform/usb_device.h"

#include "platform/run_error.h"

#include <cstdio>

namespace domira {

bool UsbDevice::takeFrame(std::vector<uint8_t>& frame) {
    if (frames_.empty())
        return false;
    frame = std::move(frames_.front());
    frames_.pop_front();
    return true;
}

int UsbDevice::waitingCount() {
    int n = 0;
    for (const auto& f : frames_)
        n += static_cast<int>(f.size());
    return n;
}

uint8_t UsbDevice::readByte() {
    while (!frames_.empty() && frames_.front().empty())
        frames_.pop_front();
    if (frames_.empty())
        throw RunError(errnum::DeviceLost, "no byte has arrived from the USB interface");
    uint8_t b = frames_.front().front();
    frames_.front().erase(frames_.front().begin());
    if (frames_.front().empty())
        frames_.pop_front();
    return b;
}

void UsbDevice::received(std::vector<uint8_t> frame) {
    frames_.push_back(std::move(frame));
    if (onBytesArrived)
        onBytesArrived();
}

std::string HexFrame(const std::vector<uint8_t>& frame) {
    std::string text;
    for (uint8_t b : frame) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        if (!text.empty())
            text += ' ';
        text += hex;
    }
    return text;
}

} // namespace domira
