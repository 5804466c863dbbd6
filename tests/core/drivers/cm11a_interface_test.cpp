#include "core/drivers/cm11a/cm11a_interface.h"
#include "core/drivers/result.h"

#include "core/drivers/serial/serial_session.h"
#include "driver_fixture.h"
#include "platform/run_error.h"

#include <gtest/gtest.h>

namespace domira::test {
namespace {

// A status reply of the given length with the clock and the monitored house in their places.
Bytes StatusReply(int length, uint8_t minutes, uint8_t halfHours, uint8_t house,
                  uint8_t cp10aValue = 0x00) {
    Bytes r(length, 0x11);
    r[3] = minutes;
    r[4] = halfHours;
    r[7] = house;
    r[8] = cp10aValue;
    return r;
}

class CM11ATest : public DriverTest {
protected:
    Result sendDirect(int house, int unit, int cmd, int level) {
        return Send(app, house, unit, cmd, level);
    }
    // The interface's side of one command: checksum, ready, checksum, ready.
    void scriptCommand(uint8_t address, uint8_t header, uint8_t function) {
        serial.expect({0x04, address}, {static_cast<uint8_t>((0x04 + address) & 0xFF)}, 10);
        serial.expect({0x00}, {0x55}, 10);
        serial.expect({header, function}, {static_cast<uint8_t>((header + function) & 0xFF)}, 10);
        serial.expect({0x00}, {0x55}, 500);
    }
    Result status(bool sync, int& hours, int& minutes) {
        return ReadStatus(app, sync, hours, minutes);
    }
    Result setClock() { return app.x10().setClock(); }
};

// ---------- sending a command ----------

TEST_F(CM11ATest, CommandBytes) {
    struct Case {
        const char* name;
        int house, unit, cmd, level;
        uint8_t address, header, function;
    };
    std::vector<Case> cases = {
        {"ON A1", 0, 0, 2, -1, 0x66, 0x06, 0x62},
        {"DIM B3 by 4", 1, 2, 4, 4, 0xE2, 0x26, 0xE4},
        {"ON without unit is unit 1", 0, -1, 2, -1, 0x66, 0x06, 0x62},
        {"BRIGHTEN without amount", 0, 0, 5, -1, 0x66, 0x06, 0x65},
        {"DIM P16 by 22", 15, 15, 4, 22, 0xCC, 0xB6, 0xC4},
        {"OFF C5 ignores a level", 2, 4, 3, 9, 0x21, 0x06, 0x23},
        {"status request", 0, 0, 15, -1, 0x66, 0x06, 0x6F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serial.clearWritten();
        serial.clearScript();
        scriptCommand(c.address, c.header, c.function);
        EXPECT_EQ(sendDirect(c.house, c.unit, c.cmd, c.level), Ok);
        EXPECT_EQ(serial.writtenBytes(),
                  (Bytes{0x04, c.address, 0x00, c.header, c.function, 0x00}));
        EXPECT_EQ(serial.settings(), "4800,N,8,1");
        EXPECT_EQ(serial.pendingRules(), 0);
    }
}

TEST_F(CM11ATest, EachByteWaitsForItsAnswer) {
    scriptCommand(0x66, 0x06, 0x62);
    EXPECT_EQ(sendDirect(0, 0, 2, -1), Ok);
    const auto& w = serial.written();
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[2].atMs, w[1].atMs + 10); // 0x00 after the checksum
    EXPECT_EQ(w[3].atMs, w[2].atMs + 10); // the function after 0x55
    EXPECT_EQ(w[5].atMs, w[4].atMs + 10);
}

TEST_F(CM11ATest, SilentInterfaceCostsFourAddressAttemptsThenNoResponse) {
    useWaitTime(8); // ShortWait 3
    Session(app).open();
    int64_t start = world.nowMs();
    EXPECT_EQ(sendDirect(0, 0, 2, -1), NoResponse);
    EXPECT_EQ(serial.writtenBytes(),
              Concat({{0x04, 0x66}, {0x04, 0x66}, {0x04, 0x66}, {0x04, 0x66}}));
    EXPECT_EQ(world.nowMs() - start, 4 * 3000);
}

TEST_F(CM11ATest, AddressIsRepeatedUntilTheChecksumComes) {
    useWaitTime(6);                            // ShortWait 1
    serial.expect({0x04, 0x66}, {0x6A}, 1500); // too late for the first attempt
    serial.expect({0x04, 0x66}, {}, 0);
    serial.expect({0x00}, {0x55});
    serial.expect({0x06, 0x62}, {0x68});
    serial.expect({0x00}, {0x55});
    EXPECT_EQ(sendDirect(0, 0, 2, -1), Ok);
    EXPECT_EQ(serial.writtenBytes(), (Bytes{0x04, 0x66, 0x04, 0x66, 0x00, 0x06, 0x62, 0x00}));
}

TEST_F(CM11ATest, FailuresAfterTheAddress) {
    struct Case {
        const char* name;
        std::vector<std::pair<Bytes, Bytes>> script;
        Result rc;
        Bytes written;
    };
    std::vector<Case> cases = {
        {"no ready byte", {{{0x04, 0x66}, {0x6A}}}, NoResponse, {0x04, 0x66, 0x00}},
        {"not ready: poll instead of 0x55",
         {{{0x04, 0x66}, {0x6A}}, {{0x00}, {0x5A}}},
         ReplyIncomplete,
         {0x04, 0x66, 0x00}},
        {"no function checksum",
         {{{0x04, 0x66}, {0x6A}}, {{0x00}, {0x55}}},
         NoResponse,
         {0x04, 0x66, 0x00, 0x06, 0x62}},
        {"no ready byte after the transmission",
         {{{0x04, 0x66}, {0x6A}}, {{0x00}, {0x55}}, {{0x06, 0x62}, {0x68}}},
         NoResponse,
         {0x04, 0x66, 0x00, 0x06, 0x62, 0x00}},
    };
    useWaitTime(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serial.clearWritten();
        for (const auto& [trigger, reply] : c.script)
            serial.expect(trigger, reply);
        EXPECT_EQ(sendDirect(0, 0, 2, -1), c.rc);
        EXPECT_EQ(serial.writtenBytes(), c.written);
        Session(app).close();
    }
}

TEST_F(CM11ATest, ReadyByteValueAfterTheTransmissionIsNotJudged) {
    serial.expect({0x04, 0x66}, {0x6A});
    serial.expect({0x00}, {0x55});
    serial.expect({0x06, 0x62}, {0x68});
    serial.expect({0x00}, {0x00});
    EXPECT_EQ(sendDirect(0, 0, 2, -1), Ok);
}

TEST_F(CM11ATest, InputIsNotDiscardedBeforeTheAddress) {
    Session(app).open();
    serial.arrive({0x99});
    world.advance(1);
    serial.expect({0x04, 0x66}, {});
    serial.expect({0x00}, {0x55});
    serial.expect({0x06, 0x62}, {0x68});
    serial.expect({0x00}, {0x55});
    EXPECT_EQ(sendDirect(0, 0, 2, -1), Ok); // the stale byte served as the checksum
    EXPECT_EQ(serial.discards(), 0);
}

// A vanished device is the command's result, so the command gets its outcome; a caller's fault
// is not the device's and still reaches the caller.
TEST_F(CM11ATest, DeviceErrorsAreTheResultCallerFaultsReachTheCaller) {
    Session(app).open();
    serial.disappear(100);
    EXPECT_EQ(sendDirect(0, 0, 2, -1), Result::RunTimeError(errnum::DeviceLost));
    serial.reappear();
    EXPECT_THROW(sendDirect(16, 0, 2, -1), RunError);
}

// ---------- status request ----------

TEST_F(CM11ATest, StatusGivesTheInterfaceTime) {
    struct Case {
        uint8_t minutes, halfHours;
        int hours, mins;
    };
    for (const Case& c :
         {Case{75, 7, 15, 15}, Case{59, 0, 0, 59}, Case{60, 0, 1, 0}, Case{119, 11, 23, 59}}) {
        SCOPED_TRACE(int{c.minutes});
        serial.clearWritten();
        serial.expect({0x8B}, StatusReply(14, c.minutes, c.halfHours, 0x6F), 20, 2);
        int hours = -5, minutes = -5;
        EXPECT_EQ(status(false, hours, minutes), Ok);
        EXPECT_EQ(hours, c.hours);
        EXPECT_EQ(minutes, c.mins);
        EXPECT_EQ(serial.writtenBytes(), Bytes{0x8B});
    }
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(world.clockSettings().empty());
}

TEST_F(CM11ATest, StatusLearnsTheMonitoredHouseOnce) {
    serial.expect({0x8B}, StatusReply(14, 0, 0, 0x6F, 0x42));
    int hours = 0, minutes = 0;
    EXPECT_EQ(status(false, hours, minutes), Ok);
    EXPECT_EQ(app.link.monitoredHouseCode, 0x60);
    EXPECT_EQ(app.link.statusValue, -1); // only a CP10A has it
    serial.expect({0x8B}, StatusReply(14, 0, 0, 0xE0));
    EXPECT_EQ(status(false, hours, minutes), Ok);
    EXPECT_EQ(app.link.monitoredHouseCode, 0x60);
}

TEST_F(CM11ATest, CP10AStatusHasItsOwnRequestLengthAndValue) {
    useInterface(CP10A);
    serial.expect({0x6B}, StatusReply(15, 75, 7, 0xE3, 0x42));
    int hours = 0, minutes = 0;
    EXPECT_EQ(status(false, hours, minutes), Ok);
    EXPECT_EQ(serial.writtenBytes(), Bytes{0x6B});
    EXPECT_EQ(hours, 15);
    EXPECT_EQ(app.link.monitoredHouseCode, 0xE0);
    EXPECT_EQ(app.link.statusValue, 0x42);
}

TEST_F(CM11ATest, StatusFailuresLeaveTheOutputs) {
    useWaitTime(3);
    struct Case {
        int replyLimit;
        Result rc;
    };
    for (const Case& c : {Case{0, NoResponse}, Case{13, ReplyIncomplete}}) {
        SCOPED_TRACE(::testing::PrintToString(c.rc));
        serial.setReplyLimit(c.replyLimit);
        serial.expect({0x8B}, StatusReply(14, 75, 7, 0x60));
        int hours = -5, minutes = -5;
        EXPECT_EQ(status(true, hours, minutes), c.rc);
        EXPECT_EQ(hours, -5);
        EXPECT_EQ(minutes, -5);
        EXPECT_EQ(app.link.monitoredHouseCode, -1);
    }
    EXPECT_TRUE(world.clockSettings().empty());
}

TEST_F(CM11ATest, StatusWithSyncSetsThePcClock) {
    Session(app).open();
    world.setNow(At(2026, 11, 11, 9, 0, 42));
    serial.expect({0x8B}, StatusReply(14, 75, 7, 0x60));
    int hours = 0, minutes = 0;
    EXPECT_EQ(status(true, hours, minutes), Ok);
    EXPECT_EQ(world.clockSettings(), std::vector<std::string>{"15:15:42"});
}

TEST_F(CM11ATest, FirstByteLikeTheRequestWithNothingAfterIsTheReplyItself) {
    Bytes reply = StatusReply(14, 75, 7, 0x60);
    reply[0] = 0x8B;
    serial.expect({0x8B}, reply);
    Session(app).open();
    int64_t start = world.nowMs();
    int hours = 0, minutes = 0;
    EXPECT_EQ(status(false, hours, minutes), Ok);
    EXPECT_EQ(hours, 15);
    EXPECT_EQ(minutes, 15);
    EXPECT_EQ(app.link.monitoredHouseCode, 0x60);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(world.nowMs() - start, 2000); // the two seconds spent looking for an echo
}

TEST_F(CM11ATest, EchoingPortIsDetectedAndValuesTakenOneLater) {
    for (int type : {CM11A, CP10A}) {
        SCOPED_TRACE(type);
        useInterface(type);
        app.link.monitoredHouseCode = -1;
        ui.boxes.clear();
        serial.setEcho(true);
        uint8_t request = type == CP10A ? 0x6B : 0x8B;
        serial.expect({request}, StatusReply(type == CP10A ? 15 : 14, 75, 7, 0xE0, 0x42), 5);
        int hours = 0, minutes = 0;
        EXPECT_EQ(status(false, hours, minutes), Ok);
        EXPECT_EQ(hours, 15);
        EXPECT_EQ(minutes, 15);
        EXPECT_EQ(app.link.monitoredHouseCode, 0xE0);
        if (type == CP10A) {
            EXPECT_EQ(app.link.statusValue, 0x42);
        }
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].title, "Domira ~ PROBLEM");
        EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Information);
        EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(ui.boxes[0].text, "Data Reflection Detected.  Your CommPort\r\n"
                                    "is echoing program output; a program\r\n"
                                    "upgrade is required.  Please contact\r\n"
                                    "the author for availability information.\r\n");
        serial.setEcho(false);
        Session(app).close();
    }
}

TEST_F(CM11ATest, PortLostWhileLookingForAnEchoIsNotTakenForSuccess) {
    Bytes reply = StatusReply(14, 75, 7, 0x60);
    reply[0] = 0x8B;
    serial.expect({0x8B}, reply);
    serial.onWrite = [&](uint8_t) { serial.disappear(100); };
    int hours = -5, minutes = -5;
    EXPECT_EQ(status(false, hours, minutes), Result::RunTimeError(errnum::DeviceLost));
    EXPECT_EQ(hours, -5);
}

// ---------- setting the clock ----------

TEST_F(CM11ATest, SetClockBytes) {
    struct Case {
        const char* name;
        int type;
        LocalDateTime at;
        Bytes message;
    };
    std::vector<Case> cases = {
        {"27 October, 13:25:40, Tuesday, late in the year",
         CM11A,
         At(2026, 10, 27, 13, 25, 40),
         {0x9B, 40, 85, 6, 43, 0x84, 0x60}},
        {"13 September, year day 255, Sunday",
         CM11A,
         At(2026, 9, 13, 0, 0, 0),
         {0x9B, 0, 0, 0, 255, 0x01, 0x60}},
        {"14 September, year day 256, Monday",
         CM11A,
         At(2026, 9, 14, 23, 59, 59),
         {0x9B, 59, 119, 11, 0, 0x82, 0x60}},
        {"leap year 31 December, Sunday",
         CM11A,
         At(2028, 12, 31, 12, 0, 0),
         {0x9B, 0, 0, 6, 109, 0x81, 0x60}},
        {"CP10A adds its status value",
         CP10A,
         At(2026, 1, 1, 7, 5, 9),
         {0x7B, 9, 65, 3, 0, 0x10, 0x60, 0x42}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useInterface(c.type);
        app.link.monitoredHouseCode = 0x60;
        app.link.statusValue = 0x42;
        Session(app).open();
        world.setNow(c.at);
        serial.clearWritten();
        serial.expect(c.message, {0x12});
        EXPECT_EQ(setClock(), Ok);
        EXPECT_EQ(serial.writtenBytes(), c.message);
        Session(app).close();
    }
}

TEST_F(CM11ATest, SetClockWithoutTheLearntValuesIsRefusedWith95) {
    struct Case {
        int type, house, cp10aValue;
    };
    for (const Case& c : {Case{CM11A, -1, 0x42}, Case{CP10A, -1, 0x42}, Case{CP10A, 0x60, -1}}) {
        SCOPED_TRACE(c.type);
        useInterface(c.type);
        app.link.monitoredHouseCode = c.house;
        app.link.statusValue = c.cp10aValue;
        EXPECT_EQ(setClock(), StatusUnknown);
        EXPECT_TRUE(serial.written().empty());
        EXPECT_FALSE(serial.isOpen());
    }
}

TEST_F(CM11ATest, SetClockFailures) {
    useWaitTime(3);
    app.link.monitoredHouseCode = 0x60;
    EXPECT_EQ(setClock(), NoResponse); // no checksum
    EXPECT_EQ(serial.written().size(), 7u);
    serial.disappear();
    world.advance(1);
    EXPECT_EQ(setClock(), Result::RunTimeError(errnum::DeviceLost));
}

} // namespace
} // namespace domira::test
