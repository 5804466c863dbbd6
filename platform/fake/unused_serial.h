#pragma once

#include "platform/serial_port.h"

namespace domira::fake {

// A serial port for worlds that never reach the interface: closed, silent, writes go nowhere.
class UnusedSerial : public SerialPort {
public:
    void setPortNumber(int) override {}
    void setSettings(const std::string&) override {}
    bool isOpen() const override { return false; }
    void open() override {}
    void close() override {}
    int waitingCount() override { return 0; }
    void discardInput() override {}
    uint8_t readByte() override { return 0; }
    void writeByte(uint8_t) override {}
    void setModemLines(bool, bool) override {}
};

} // namespace domira::fake
