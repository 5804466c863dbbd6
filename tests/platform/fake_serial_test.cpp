/*
 * Exercises a simulated serial port on a simulated clock. A rule given to expect() waits for its
 * trigger bytes to be written and then schedules a reply, which reaches the input only when the
 * shared world's time moves through waitForEvents or advance. The fixture opens the port before
 * each test.
 */
#include "platform/fake/fake_serial.h"

#include <gtest/gtest.h>

using domira::RunError;
using domira::fake::FakeSerial;
using domira::fake::FakeWorld;
namespace errnum = domira::errnum;

class FakeSerialTest : public ::testing::Test {
protected:
    FakeWorld world;
    FakeSerial port{world};
    void SetUp() override { port.open(); }
};

TEST_F(FakeSerialTest, ScriptedReplyArrivesAfterItsTriggerAndWakesTheWait) {
    port.expect({0x04, 0x66}, {0x6A}, 30);
    port.writeByte(0x04);
    // Half of the trigger brings no reply, so this wait runs its full 10 ms and the second byte is
    // written at 10.
    world.waitForEvents(10);
    EXPECT_EQ(port.waitingCount(), 0);
    port.writeByte(0x66);
    world.waitForEvents(1000);
    // 10 ms already passed plus the reply's delay of 30: the arrival ends the wait, which would
    // otherwise last until 1010.
    EXPECT_EQ(world.nowMs(), 40);
    ASSERT_EQ(port.waitingCount(), 1);
    EXPECT_EQ(port.readByte(), 0x6A);
    ASSERT_EQ(port.written().size(), 2u);
    EXPECT_EQ(port.written()[0].atMs, 0);
    EXPECT_EQ(port.written()[1].atMs, 10);
}

TEST_F(FakeSerialTest, RulesFireInOrderAndOnlyOnce) {
    port.expect({0x00}, {0x55});
    port.expect({0x00}, {0x56});
    port.writeByte(0x00);
    port.writeByte(0x00);
    // Both rules are used up by now, so a third trigger adds no third byte.
    port.writeByte(0x00);
    world.waitForEvents(100);
    ASSERT_EQ(port.waitingCount(), 2);
    EXPECT_EQ(port.readByte(), 0x55);
    EXPECT_EQ(port.readByte(), 0x56);
    EXPECT_EQ(port.pendingRules(), 0);
}

TEST_F(FakeSerialTest, FaultsShapeTheReplies) {
    port.setReplyLimit(2);
    port.expect({0x8B}, {1, 2, 3, 4});
    port.writeByte(0x8B);
    world.advance(1);
    EXPECT_EQ(port.waitingCount(), 2);
    // The two bytes the limit let through would otherwise still be counted by the checks below.
    port.discardInput();
    port.setReplyLimit(-1);
    port.setSilent(true);
    port.expect({0x8B}, {1});
    port.writeByte(0x8B);
    world.advance(1);
    EXPECT_EQ(port.waitingCount(), 0);
    port.setSilent(false);
    port.setEcho(true);
    port.writeByte(0x42);
    world.advance(1);
    ASSERT_EQ(port.waitingCount(), 1);
    EXPECT_EQ(port.readByte(), 0x42);
}

TEST_F(FakeSerialTest, BytesArrivingWhileClosedAreLost) {
    port.close();
    port.arrive({1, 2});
    world.advance(1);
    port.open();
    EXPECT_EQ(port.waitingCount(), 0);
}

TEST_F(FakeSerialTest, ClosedOrVanishedPortThrowsNumberedErrors) {
    port.close();
    try {
        port.waitingCount();
        // Reached only if the call above did not throw.
        FAIL();
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), errnum::PortNotOpen);
    }
    port.open();
    port.disappear(5);
    world.advance(5);
    try {
        port.writeByte(1);
        FAIL();
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), errnum::DeviceLost);
    }
    // The device is still gone, so a fresh open fails as well until reappear().
    port.close();
    EXPECT_THROW(port.open(), RunError);
    port.reappear();
    port.failOpen(RunError(13, "Permission denied"));
    try {
        port.open();
        FAIL();
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), 13);
    }
}
