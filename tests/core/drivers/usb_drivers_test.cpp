// The CM15A's and CM19A's drivers on a scripted USB device in virtual time: each command's
// exchange and outcome, reports served, a pulled adapter in the middle of a command.
#include "core/drivers/cm15a/cm15a_driver.h"
#include "core/drivers/cm19a/cm19a_driver.h"
#include "core/drivers/result.h"
#include "core/drivers/w800rf32/w800rf32_receiver.h"
#include "platform/fake/fake_serial.h"
#include "platform/fake/fake_usb_device.h"
#include "platform/fake/fake_world.h"
#include "platform/run_error.h"

#include <gtest/gtest.h>

namespace domira {
namespace {

using Bytes = std::vector<uint8_t>;

class UsbDriverTest : public ::testing::Test {
protected:
    UsbDriverTest() { device.open(); }
    fake::FakeWorld world;
    fake::FakeUsbDevice device{world};
    FrameExchange frames{device, world, world};
    Cm15aDriver cm15a{frames, world};
    Cm19aDriver cm19a{frames};
    Cm15aDriver::Waits waits{2, 5};
};

TEST_F(UsbDriverTest, Cm15aCommandsAndTheirOutcomes) {
    struct Case {
        const char* name;
        int house, unit, function, level;
        Bytes address, function_;
        int addressReplyMs, functionReplyMs; // -1: no Ready
        Result result;
    };
    std::vector<Case> cases = {
        {"A1 ON", 0, 0, x10::On, -1, {0x04, 0x66}, {0x06, 0x62}, 10, 500, Ok},
        {"B3 DIM 4", 1, 2, x10::Dim, 4, {0x04, 0xE2}, {0x26, 0xE4}, 10, 500, Ok},
        {"A ALL Units OFF takes unit 1",
         0,
         -1,
         x10::AllUnitsOff,
         -1,
         {0x04, 0x66},
         {0x06, 0x60},
         10,
         500,
         Ok},
        {"no Ready for the address", 0, 0, x10::On, -1, {0x04, 0x66}, {}, -1, -1, NoResponse},
        {"no Ready for the function",
         0,
         0,
         x10::Off,
         -1,
         {0x04, 0x66},
         {0x06, 0x63},
         10,
         -1,
         NoResponse},
    };
    for (const Case& c : cases) {
        device.expect(c.address,
                      c.addressReplyMs < 0 ? std::vector<Bytes>{} : std::vector<Bytes>{{0x55}},
                      c.addressReplyMs);
        if (!c.function_.empty())
            device.expect(c.function_,
                          c.functionReplyMs < 0 ? std::vector<Bytes>{} : std::vector<Bytes>{{0x55}},
                          c.functionReplyMs);
        int64_t start = world.nowMs();
        EXPECT_EQ(cm15a.send(c.house, c.unit, c.function, c.level, waits), c.result) << c.name;
        EXPECT_EQ(device.pendingRules(), 0) << c.name;
        if (c.result == NoResponse) { // waited for the whole of the wait, and no longer
            EXPECT_LE(world.nowMs() - start, 7000) << c.name;
        }
    }
}

TEST_F(UsbDriverTest, WhatArrivesDuringACommandIsServedAfterIt) {
    device.expect({0x04, 0x66}, {{0x5D, 0x20, 0x60, 0x9F, 0x20, 0xDF}, {0x55}}, 10);
    device.expect({0x06, 0x62}, {{0x55}}, 10);
    ASSERT_EQ(cm15a.send(0, 0, x10::On, -1, waits), Ok);
    auto heard = cm15a.serveOne(0);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text, "RF~A~1~OFF~");
    EXPECT_FALSE(cm15a.serveOne(0));
}

TEST_F(UsbDriverTest, TheClockItAsksForIsSet) {
    LocalDateTime t = world.now();
    device.arrive({0xA5});
    world.advance(1);
    auto heard = cm15a.serveOne(0);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text, "Interface Power-Fail Poll; Clock Sync OK");
    ASSERT_EQ(device.sent().size(), 1u);
    EXPECT_EQ(device.sent()[0], cm15a::ClockFrame(t, 0));
}

TEST_F(UsbDriverTest, APulledAdapterEndsTheCommandAndTheNextOneWorksAfterTheReplug) {
    device.expect({0x04, 0x66}, {{0x55}}, 10);
    device.unplug(100);
    EXPECT_EQ(cm15a.send(0, 0, x10::On, -1, waits), Result::RunTimeError(errnum::DeviceLost));
    EXPECT_LT(world.nowMs() - 0, 1000); // at once, not after the wait
    EXPECT_EQ(cm15a.send(0, 0, x10::On, -1, waits), Result::RunTimeError(errnum::DeviceLost));
    device.replug(50);
    world.advance(60);
    device.expect({0x04, 0x66}, {{0x55}}, 10);
    device.expect({0x06, 0x62}, {{0x55}}, 10);
    EXPECT_EQ(cm15a.send(0, 0, x10::On, -1, waits), Ok);
}

TEST_F(UsbDriverTest, RfRelayedToThePowerLineIsTrafficThereOtherwiseOnlyAnEvent) {
    std::array<bool, 16> relayed{};
    relayed[0] = true;
    auto a1Off = rf::DecodeRf(*rf::EncodeStandard({0, 1, rf::RfFunction::Off}));
    auto b1Off = rf::DecodeRf(*rf::EncodeStandard({1, 1, rf::RfFunction::Off}));
    EXPECT_EQ(RelayedEvents(*a1Off, relayed),
              (std::vector<PowerLineEvent>{PowerLineEvent::address(0, 0),
                                           PowerLineEvent::functionFor(0, x10::Off)}));
    EXPECT_TRUE(RelayedEvents(*b1Off, relayed).empty());
    EXPECT_TRUE(RelayedEvents(*rf::DecodeRf(rf::EncodeSecurity(0x3F, 0x04)), relayed).empty());
}

TEST_F(UsbDriverTest, Cm19aSendsOverTheAirWithoutAnAnswer) {
    struct Case {
        int house, unit, function;
        std::optional<Bytes> frame;
    };
    std::vector<Case> cases = {
        {0, 0, x10::On, Bytes{0x20, 0x60, 0x9F, 0x00, 0xFF}},
        {0, 8, x10::Off, Bytes{0x20, 0x64, 0x9B, 0x20, 0xDF}},
        {1, -1, x10::Bright, Bytes{0x20, 0x70, 0x8F, 0x88, 0x77}},
        {0, 0, x10::AllUnitsOff, std::nullopt},
        {0, 0, x10::StatusRequest, std::nullopt},
    };
    ASSERT_EQ(cm19a.start(), Ok);
    EXPECT_EQ(device.sent().size(), 2u);
    for (const Case& c : cases) {
        size_t before = device.sent().size();
        Result rc = cm19a.send(c.house, c.unit, c.function);
        EXPECT_EQ(rc, c.frame ? Ok : ReplyIncomplete);
        if (c.frame)
            EXPECT_EQ(device.sent().back(), *c.frame);
        else
            EXPECT_EQ(device.sent().size(), before);
    }
    device.arrive({0x29, 0x3F, 0x30, 0x84, 0x7B, 0x00, 0x00});
    world.advance(1);
    auto heard = cm19a.serveOne();
    ASSERT_TRUE(heard && heard->rf);
    EXPECT_EQ(heard->text, "RF~S3F~NORMAL~");
}

TEST(W800rf32ReceiverTest, HelloThenMessagesCutFromTheStream) {
    fake::FakeWorld world;
    fake::FakeSerial serial(world);
    serial.open();
    W800rf32Receiver receiver(serial, world, world);
    serial.expect({0xF0, 0x29}, {0x29}, 20);
    EXPECT_TRUE(receiver.hello());
    EXPECT_FALSE(receiver.hello()); // nobody answers now
    const Bytes a1Off = {0x60, 0x9F, 0x20, 0xDF};
    // Half a message, a pause, then a whole one: the half is given up and counted.
    serial.arrive({a1Off[0], a1Off[1]});
    world.advance(1);
    EXPECT_TRUE(receiver.serve(4096).heard.empty());
    world.advance(500);
    serial.arrive(a1Off);
    world.advance(1);
    auto served = receiver.serve(4096);
    ASSERT_EQ(served.heard.size(), 1u);
    EXPECT_EQ(served.heard[0].text, "RF~A~1~OFF~");
    EXPECT_EQ(served.dropped, 2);
    serial.arrive({0x01, 0x02, 0x03, 0x04});
    world.advance(1);
    served = receiver.serve(4096);
    EXPECT_TRUE(served.heard.empty());
    EXPECT_EQ(served.droppedSample, Bytes{0x01});
}

// A pass reads a bounded slice of a flood and says that more waits.
TEST(W800rf32ReceiverTest, AFloodIsServedASliceAtATime) {
    fake::FakeWorld world;
    fake::FakeSerial serial(world);
    serial.open();
    W800rf32Receiver receiver(serial, world, world);
    Bytes flood;
    for (int i = 0; i < 100; ++i)
        flood.insert(flood.end(), {0x40, 0xBF, 0x08, 0xF7});
    serial.arrive(flood);
    world.advance(1);
    auto first = receiver.serve(200);
    EXPECT_EQ(first.heard.size(), 50u);
    EXPECT_TRUE(first.more);
    auto rest = receiver.serve(1000);
    EXPECT_EQ(rest.heard.size(), 50u);
    EXPECT_FALSE(rest.more);
}

} // namespace
} // namespace domira
