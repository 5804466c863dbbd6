#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace domira {

// A USB X10 interface's interrupt endpoints: every transfer one frame of 1 to 64 bytes, OUT to
// the device and IN from it. The device comes and goes (hot-plug): a pulled adapter closes the
// device and says so once; it is opened again by itself when it comes back. Failing operations
// throw RunError with a number and a description a user can act on.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;

    static constexpr int MaxFrame = 64;

    // Which device: `where` is empty for the first of vendor:product, a bus path ("1-2.3"), a
    // serial number, or "sim:PATH" for the simulated device on a Unix socket. Closes an open
    // device when the choice changes.
    virtual void select(uint16_t vendor, uint16_t product, const std::string& where) = 0;
    virtual bool isOpen() const = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    // One OUT transfer.
    virtual void send(const std::vector<uint8_t>& frame) = 0;
    // The oldest IN transfer not yet taken; false when none is waiting.
    virtual bool takeFrame(std::vector<uint8_t>& frame) = 0;
    virtual int waitingFrames() const = 0;

    // From the event loop: an IN transfer arrived; the open device went away; a device that went
    // away is open again.
    std::function<void()> onFrameArrived;
    std::function<void()> onUnplugged;
    std::function<void()> onReplugged;
    // Every transfer, for a trace a user can send in: "out 04 66", "in 55".
    std::function<void(const std::string&)> trace;
};

// "04 66": a frame as the trace writes it.
std::string HexFrame(const std::vector<uint8_t>& frame);

} // namespace domira
