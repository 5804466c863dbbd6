#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace domira {

// The serial-port control: one device, raw 8N1 without flow control, every byte passes unchanged.
// Every failing operation throws RunError with a number and a description a user can act on.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Port number 1..8; mapped to a device by the platform.
    virtual void setPortNumber(int port) = 0;
    // "600,N,8,1" or "4800,N,8,1".
    virtual void setSettings(const std::string& settings) = 0;
    virtual bool isOpen() const = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual int waitingCount() = 0;
    virtual void discardInput() = 0;
    // Returns one received byte; only called when waitingCount() > 0.
    virtual uint8_t readByte() = 0;
    virtual void writeByte(uint8_t byte) = 0;

    // Called from the event loop when bytes have arrived on the open port.
    std::function<void()> onBytesArrived;
};

} // namespace domira
