#include "platform/fake/fake_usb_device.h"

#include "platform/run_error.h"

namespace domira::fake {

void FakeUsbDevice::expect(std::vector<uint8_t> out, std::vector<std::vector<uint8_t>> replies,
                           int64_t delayMs) {
    rules_.push_back({std::move(out), std::move(replies), delayMs});
}

void FakeUsbDevice::arrive(std::vector<uint8_t> frame, int64_t afterMs) {
    world_.schedule(afterMs, [this, frame = std::move(frame)] {
        if (!isOpen())
            return; // lost, as on a real bus
        received(frame);
    });
}

void FakeUsbDevice::unplug(int64_t afterMs) {
    world_.schedule(afterMs, [this] {
        bool wasOpen = isOpen();
        plugged_ = false;
        discardInput();
        if (wasOpen && onUnplugged)
            onUnplugged();
    });
}

void FakeUsbDevice::replug(int64_t afterMs) {
    world_.schedule(afterMs, [this] {
        plugged_ = true;
        if (wanted_) {
            open_ = true;
            ++opens_;
            if (onReplugged)
                onReplugged();
        }
    });
}

void FakeUsbDevice::open() {
    if (isOpen())
        return;
    wanted_ = true;
    if (!plugged_ || failOpen_)
        throw RunError(errnum::DeviceNotFound, "no USB device is plugged in");
    open_ = true;
    ++opens_;
}

void FakeUsbDevice::close() {
    wanted_ = false;
    open_ = false;
    discardInput();
}

void FakeUsbDevice::send(const std::vector<uint8_t>& frame) {
    if (!plugged_)
        throw RunError(errnum::DeviceLost, "the USB interface went away");
    if (!open_)
        throw RunError(errnum::PortNotOpen, "the USB interface is not open");
    if (failSends_ != 0)
        throw RunError(failSends_, "the USB interface did not take the transfer");
    sent_.push_back(frame);
    if (rules_.empty() || rules_.front().out != frame)
        return;
    Rule rule = std::move(rules_.front());
    rules_.pop_front();
    for (auto& reply : rule.replies)
        arrive(std::move(reply), rule.delayMs);
}

} // namespace domira::fake
