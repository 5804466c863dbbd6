#pragma once

#include "core/engine/domira.h"
#include "core/x10/code_tables.h"
#include "platform/fake/fake_serial.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
#include "tests/support/driver_access.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace domira::test {

using Bytes = std::vector<uint8_t>;

// FakeUi that also keeps every text a status panel took.
class RecordingUi : public fake::FakeUi {
public:
    std::vector<std::pair<int, std::string>> panels;
    void panelChanged(int panel, const std::string& text) override {
        panels.emplace_back(panel, text);
    }
};

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline const Bytes SixteenFF(16, 0xFF);

inline LocalDateTime At(int year, int month, int day, int hour, int minute, int second,
                        int ms = 0) {
    LocalDateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.millisecond = ms;
    return t;
}

// One program state on a virtual world with a scripted serial device.
class DriverTest : public ::testing::Test {
protected:
    fake::FakeWorld world;
    fake::FakeSerial serial{world};
    RecordingUi ui;
    LinkTable links{linkname::Serial, serial};
    Platform platform{world, world, world, links, ui, world};
    Domira app{platform};

    DriverTest() {
        State& s = app.state;
        s.commPort = 1;
        s.interfaceType = CM11A;
        s.waitTime = 15;
        s.shortWait = 10;
        s.longWait = 20;
    }

    void useInterface(int type) { app.state.interfaceType = type; }
    void useWaitTime(int seconds) {
        app.state.waitTime = seconds;
        app.state.shortWait = seconds > 6 ? seconds - 5 : 1;
        app.state.longWait = seconds + 5;
    }
    ReplyBuffer& link() { return Session(app).reply(); }
};

} // namespace domira::test
