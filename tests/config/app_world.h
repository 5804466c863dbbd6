#pragma once

#include "engine/domira.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
#include "platform/platform.h"
#include "platform/serial_port.h"

namespace domira::test {

// The settings file never reaches the serial port.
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
};

// A main window on fakes.
struct AppWorld {
    fake::FakeWorld world;
    UnusedSerial serial;
    fake::FakeUi ui;
    Platform platform{world, world, world, serial, ui, world};
    Domira app{platform};
};

} // namespace domira::test
