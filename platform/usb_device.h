#pragma once

#include "platform/link.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace domira {

// A USB X10 interface's interrupt endpoints: every transfer one frame of 1 to 64 bytes, OUT to
// the device and IN from it. The device comes and goes (hot-plug): a pulled adapter closes the
// device and says so once; it is opened again by itself when it comes back. As a Link its bytes
// are those of its frames in order, and write() sends one frame. Failing operations throw
// RunError with a number and a description a user can act on.
class UsbDevice : public Link {
public:
    static constexpr int MaxFrame = 64;

    LinkKind kind() const override { return LinkKind::Usb; }

    // The model it is to be (vendor and product id). Which of them, when several are plugged in,
    // is the platform's to know (the settings say it); a change closes an open device.
    virtual void setModel(uint16_t vendor, uint16_t product) = 0;
    // One OUT transfer.
    virtual void send(const std::vector<uint8_t>& frame) = 0;
    // The oldest IN transfer not yet taken; false when none is waiting.
    bool takeFrame(std::vector<uint8_t>& frame);
    int waitingFrames() const { return static_cast<int>(frames_.size()); }

    // --- Link ---
    int waitingCount() override;
    void discardInput() override { frames_.clear(); }
    uint8_t readByte() override;
    void writeByte(uint8_t byte) override { send({byte}); }
    void write(const std::vector<uint8_t>& bytes) override { send(bytes); }

    // From the event loop (besides onBytesArrived for every IN transfer): the open device went
    // away; a device that went away is open again.
    std::function<void()> onUnplugged;
    std::function<void()> onReplugged;
    // Every transfer, for a trace a user can send in: "out 04 66", "in 55".
    std::function<void(const std::string&)> trace;

protected:
    // A back end's received frame: kept and told.
    void received(std::vector<uint8_t> frame);

private:
    std::deque<std::vector<uint8_t>> frames_;
};

// "04 66": a frame as the trace writes it.
std::string HexFrame(const std::vector<uint8_t>& frame);

} // namespace domira
