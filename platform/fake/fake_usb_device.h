#pragma once

#include "platform/fake/fake_world.h"
#include "platform/usb_device.h"

#include <deque>
#include <vector>

namespace domira::fake {

// A scripted USB device on a FakeWorld: each rule answers the next OUT transfer if it is the
// rule's frame, with IN frames that arrive after a delay (through the world's scheduler, so they
// end a wait like any event). Frames may also arrive unasked; the device can be pulled (every
// transfer then throws DeviceLost, the device reads as closed) and plugged in again, and it can
// refuse its OUT transfers.
class FakeUsbDevice : public UsbDevice {
public:
    explicit FakeUsbDevice(FakeWorld& world) : world_(world) {}

    void expect(std::vector<uint8_t> out, std::vector<std::vector<uint8_t>> replies,
                int64_t delayMs = 0);
    void arrive(std::vector<uint8_t> frame, int64_t afterMs = 0);
    void unplug(int64_t afterMs = 0);
    void replug(int64_t afterMs = 0);
    void failOpen(bool on) { failOpen_ = on; }
    // Every OUT transfer throws RunError(number) while number is not 0.
    void failSends(int number) { failSends_ = number; }

    const std::vector<std::vector<uint8_t>>& sent() const { return sent_; }
    int pendingRules() const { return static_cast<int>(rules_.size()); }
    int opens() const { return opens_; }

    void setModel(uint16_t v, uint16_t p) override {
        vendor = v;
        product = p;
    }
    bool isOpen() const override { return open_ && plugged_; }
    void open() override;
    void close() override;
    void send(const std::vector<uint8_t>& frame) override;

    uint16_t vendor = 0, product = 0;

private:
    struct Rule {
        std::vector<uint8_t> out;
        std::vector<std::vector<uint8_t>> replies;
        int64_t delayMs;
    };
    FakeWorld& world_;
    std::deque<Rule> rules_;
    std::vector<std::vector<uint8_t>> sent_;
    bool open_ = false;
    bool plugged_ = true;
    bool wanted_ = false;
    bool failOpen_ = false;
    int failSends_ = 0;
    int opens_ = 0;
};

} // namespace domira::fake
