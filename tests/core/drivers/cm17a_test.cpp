// The CM17A's modem lines for a table of commands: the bits of each frame, the five bursts, the
// reset when the port opens, and what has no RF form.
#include "core/drivers/cm17a/cm17a_interface.h"
#include "core/drivers/result.h"
#include "core/engine/domira.h"
#include "platform/fake/fake_serial.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
#include "tests/support/driver_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace domira {
namespace {

using Lines = fake::FakeSerial::Lines;

struct Cm17aWorld {
    fake::FakeWorld world;
    fake::FakeUi ui;
    fake::FakeSerial serial{world};
    LinkTable links{linkname::Serial, serial};
    Platform platform{world, world, world, links, ui, world};
    Domira app{platform};

    Cm17aWorld() {
        SetDefaults(app.state, "/nonexistent/domira/");
        DeriveWaits(app.state);
        app.state.interfaceType = CM17A;
    }
    // The line settings as "3 2 3 1 ...": bit 0 DTR, bit 1 RTS, as a line socket carries them.
    std::vector<int> settings() const {
        std::vector<int> out;
        for (const Lines& l : serial.lineChanges())
            out.push_back((l.dtr ? 1 : 0) | (l.rts ? 2 : 0));
        return out;
    }
};

// The settings for one frame, written from the line rule: per bit, most significant first,
// 2 (RTS alone) for a 1 and 1 (DTR alone) for a 0, each followed by 3 (standby).
std::vector<int> FrameSettings(std::vector<uint8_t> frame) {
    std::vector<int> out;
    for (uint8_t byte : frame)
        for (int bit = 7; bit >= 0; --bit) {
            out.push_back((byte >> bit) & 1 ? 2 : 1);
            out.push_back(3);
        }
    return out;
}

struct Case {
    const char* what;
    X10Command command;
    uint8_t code1, code2; // the frame is D5 AA code1 code2 AD
};

TEST(Cm17a, EachCommandIsItsFrameFiveTimesAfterTheReset) {
    const Case cases[] = {
        {"A1 ON", {0, 0, x10::On, -1}, 0x60, 0x00},
        {"C3 OFF", {2, 2, x10::Off, -1}, 0x40, 0x28},
        {"A9 ON: units 9..16 in the house byte", {0, 8, x10::On, -1}, 0x64, 0x00},
        {"P16 OFF", {15, 15, x10::Off, -1}, 0x34, 0x78},
        {"B5 ON", {1, 4, x10::On, -1}, 0x70, 0x40},
        {"A DIM", {0, -1, x10::Dim, 5}, 0x60, 0x98},
        {"M BRIGHT", {12, 0, x10::Bright, 5}, 0x00, 0x88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cm17aWorld w;
        EXPECT_EQ(w.app.x10().send(c.command), Ok);
        // Opened: both lines down resets it, standby powers it.
        std::vector<int> expected = {0, 3};
        const std::vector<int> frame = FrameSettings({0xD5, 0xAA, c.code1, c.code2, 0xAD});
        for (int burst = 0; burst < 5; ++burst)
            expected.insert(expected.end(), frame.begin(), frame.end());
        EXPECT_EQ(w.settings(), expected);
        // Nothing goes on the data line, and nothing is waited for.
        EXPECT_TRUE(w.serial.writtenBytes().empty());
    }
}

TEST(Cm17a, EveryStateHoldsAtLeastHalfAMillisecondAndTheNextCommandNeedsNoReset) {
    Cm17aWorld w;
    ASSERT_EQ(w.app.x10().send({0, 0, x10::On, -1}), Ok);
    const auto& changes = w.serial.lineChanges();
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_GE(changes[i].atMs - changes[i - 1].atMs, 1) << i;
    const size_t first = changes.size();
    ASSERT_EQ(w.app.x10().send({0, 0, x10::Off, -1}), Ok);
    EXPECT_EQ(w.serial.lineChanges().size() - first, 5u * 80u);
    EXPECT_EQ(w.serial.opens(), 1);
}

// Opened before any command (the start opens a monopolised port): the reset comes at the open,
// so the first frame's first bit is no bit that a reader could miss.
TEST(Cm17a, APortOpenedBeforeTheFirstCommandIsResetAtTheOpen) {
    Cm17aWorld w;
    w.app.x10().open();
    EXPECT_EQ(w.settings(), (std::vector<int>{0, 3}));
    ASSERT_EQ(w.app.x10().send({0, 0, x10::On, -1}), Ok);
    const std::vector<int> all = w.settings();
    const std::vector<int> frame = FrameSettings({0xD5, 0xAA, 0x60, 0x00, 0xAD});
    ASSERT_EQ(all.size(), 2 + 5 * frame.size());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), all.begin() + 2));
}

TEST(Cm17a, WhatRfCannotSayIsRefusedWithNothingOnTheLines) {
    for (int function : {x10::AllUnitsOff, x10::AllLightsOn, x10::StatusRequest}) {
        Cm17aWorld w;
        EXPECT_EQ(w.app.x10().send({0, 0, function, -1}), ReplyIncomplete) << function;
        EXPECT_TRUE(w.serial.lineChanges().empty());
    }
}

TEST(Cm17a, APortThatCannotOpenEndsTheCommandWithItsError) {
    Cm17aWorld w;
    w.serial.failOpen(RunError(errnum::DeviceNotFound, "no device"));
    const Result rc = w.app.x10().send({0, 0, x10::On, -1});
    EXPECT_NE(rc, Ok);
    EXPECT_TRUE(w.serial.lineChanges().empty());
    EXPECT_EQ(w.app.link.portError, errnum::DeviceNotFound);
}

} // namespace
} // namespace domira
