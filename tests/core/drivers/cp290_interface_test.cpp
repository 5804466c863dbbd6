#include "core/drivers/cp290/cp290_interface.h"
#include "core/drivers/result.h"

#include "core/drivers/serial/serial_session.h"
#include "driver_fixture.h"

#include <gtest/gtest.h>

namespace domira::test {
namespace {

// The 7-byte acknowledgement, then a 12-byte report whose bytes 7..10 the last byte sums up.
Bytes DirectReply(uint8_t function, uint8_t units9to16, uint8_t units1to8, int checksumDelta = 0) {
    Bytes r(19, 0xFF);
    r[14] = 0x60 | (function & 0x0F);
    r[15] = 0x00;
    r[16] = units9to16;
    r[17] = units1to8;
    r[18] = static_cast<uint8_t>(r[14] + r[15] + r[16] + r[17] + checksumDelta);
    return r;
}

Bytes ClockReply(uint8_t status, uint8_t minutes, uint8_t hours, uint8_t days,
                 int checksumDelta = 0) {
    Bytes r(12, 0xFF);
    r[6] = status;
    r[7] = minutes;
    r[8] = hours;
    r[9] = days;
    r[10] = 0x60;
    r[11] = static_cast<uint8_t>(r[7] + r[8] + r[9] + r[10] + checksumDelta);
    return r;
}

class CP290Test : public DriverTest {
protected:
    CP290Test() { useInterface(CP290); }

    Result sendDirect(int house, int unit, int cmd, int level) {
        return Send(app, house, unit, cmd, level);
    }
    Result readClock(bool sync, int& day, int& hours, int& minutes) {
        return ReadStatus(app, sync, day, hours, minutes);
    }
};

// ---------- direct command ----------

TEST_F(CP290Test, DirectCommandBytes) {
    struct Case {
        const char* name;
        int house, unit, cmd, level;
        Bytes message; // after the preamble
    };
    std::vector<Case> cases = {
        {"ON A1", 0, 0, 2, -1, {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}},
        {"DIM B16 level 4", 1, 15, 5, 4, {0x01, 0xB5, 0xE0, 0x01, 0x00, 0x96}},
        {"DIM without level", 0, 0, 5, -1, {0x01, 0xF5, 0x60, 0x00, 0x80, 0xD5}},
        {"ON without unit is unit 2", 0, -1, 2, -1, {0x01, 0x02, 0x60, 0x00, 0x40, 0xA2}},
        {"OFF P8", 15, 7, 3, -1, {0x01, 0x03, 0xC0, 0x00, 0x01, 0xC4}},
        {"X-light-on C9 level 3", 2, 8, 6, 3, {0x01, 0x36, 0x20, 0x80, 0x00, 0xD6}},
        {"all units off ignores the level", 0, 0, 0, 9, {0x01, 0x00, 0x60, 0x00, 0x80, 0xE0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serial.clearWritten();
        serial.expect(c.message, DirectReply(c.message[1], c.message[3], c.message[4]), 50);
        EXPECT_EQ(sendDirect(c.house, c.unit, c.cmd, c.level), Ok);
        EXPECT_EQ(serial.writtenBytes(), Concat({SixteenFF, c.message}));
        EXPECT_EQ(serial.settings(), "600,N,8,1");
    }
}

TEST_F(CP290Test, DirectCommandFailures) {
    struct Case {
        const char* name;
        int replyLimit; // -1: whole reply
        bool silent;
        int checksumDelta;
        Result rc;
    };
    for (const Case& c :
         {Case{"bad checksum", -1, false, 1, ChecksumMismatch},
          Case{"short", 12, false, 0, ReplyIncomplete}, Case{"silent", -1, true, 0, NoResponse}}) {
        SCOPED_TRACE(c.name);
        serial.setReplyLimit(c.replyLimit);
        serial.setSilent(c.silent);
        serial.expect({0x01, 0x02, 0x60, 0x00, 0x80, 0xE2},
                      DirectReply(0x02, 0x00, 0x80, c.checksumDelta));
        EXPECT_EQ(sendDirect(0, 0, 2, -1), c.rc);
    }
}

TEST_F(CP290Test, DirectCommandWaitsWaitTimeForTheReply) {
    useWaitTime(3);
    Session(app).open();
    int64_t start = world.nowMs();
    EXPECT_EQ(sendDirect(0, 0, 2, -1), NoResponse);
    EXPECT_EQ(world.nowMs() - start, 3000);
}

TEST_F(CP290Test, StaleInputIsDiscardedBeforeTheMessage) {
    Session(app).open();
    serial.arrive(DirectReply(0x03, 0x00, 0x80)); // a late reply to an earlier command
    world.advance(1);
    serial.expect({0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}, DirectReply(0x02, 0x00, 0x80, 1));
    EXPECT_EQ(sendDirect(0, 0, 2, -1),
              ChecksumMismatch); // judged on the new reply, not the stale one
    EXPECT_EQ(serial.discards(), 1);
}

TEST_F(CP290Test, EveryRunTimeErrorOfTheDirectCommandIs99) {
    Session(app).open();
    serial.disappear();
    world.advance(1);
    EXPECT_EQ(sendDirect(0, 0, 2, -1), NoResponse);
    serial.reappear();
    EXPECT_EQ(sendDirect(16, 0, 2, -1), NoResponse); // house index outside the table
    EXPECT_EQ(sendDirect(0, 16, 2, -1), NoResponse);
}

// ---------- clock request ----------

TEST_F(CP290Test, ClockRequestResults) {
    struct Case {
        const char* name;
        Bytes reply;
        Result rc;
        bool outputsSet;
    };
    std::vector<Case> cases = {
        {"status 1, 07:30", ClockReply(1, 30, 7, 0x40), Ok, true},
        {"status 0 is a power failure", ClockReply(0, 30, 7, 0x40), InterfacePowerfail, false},
        {"checksum before status", ClockReply(0, 30, 7, 0x40, 5), ChecksumMismatch, false},
        {"short", Bytes(5, 0), ReplyIncomplete, false},
        {"silent", {}, NoResponse, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serial.expect({0x04}, c.reply, 20);
        int day = -5, hours = -5, minutes = -5;
        EXPECT_EQ(readClock(false, day, hours, minutes), c.rc);
        EXPECT_EQ(serial.writtenBytes(), Concat({SixteenFF, {0x04}}));
        if (c.outputsSet) {
            EXPECT_EQ(hours, 7);
            EXPECT_EQ(minutes, 30);
            EXPECT_EQ(day, 0x40);
        } else {
            EXPECT_EQ(hours, -5);
            EXPECT_EQ(minutes, -5);
            EXPECT_EQ(day, -5);
        }
        serial.clearWritten();
        Session(app).close();
    }
    EXPECT_TRUE(world.clockSettings().empty());
}

TEST_F(CP290Test, ClockRequestWaitsShortWait) {
    useWaitTime(8); // ShortWait 3
    Session(app).open();
    int64_t start = world.nowMs();
    int day = 0, hours = 0, minutes = 0;
    EXPECT_EQ(readClock(false, day, hours, minutes), NoResponse);
    EXPECT_EQ(world.nowMs() - start, 3000);
}

TEST_F(CP290Test, ClockRequestWithSyncSetsThePcClock) {
    Session(app).open();
    world.setNow(At(2026, 11, 11, 9, 0, 42));
    serial.expect({0x04}, ClockReply(1, 15, 15, 0x04));
    int day = 0, hours = 0, minutes = 0;
    EXPECT_EQ(readClock(true, day, hours, minutes), Ok);
    EXPECT_EQ(world.clockSettings(), std::vector<std::string>{"15:15:42"});

    world.failClockSetting(errnum::PermissionDenied);
    serial.expect({0x04}, ClockReply(1, 15, 15, 0x04));
    EXPECT_EQ(readClock(true, day, hours, minutes), Result::RunTimeError(errnum::PermissionDenied));
}

// ---------- setting the clock ----------

TEST_F(CP290Test, SetClockBytes) {
    struct Case {
        int day, hours, minutes;
        Bytes message;
    };
    std::vector<Case> cases = {
        {1, 7, 30, {0x02, 0x1E, 0x07, 0x40, 0x65}},  // Sunday
        {2, 0, 0, {0x02, 0x00, 0x00, 0x01, 0x01}},   // Monday
        {7, 23, 59, {0x02, 0x3B, 0x17, 0x20, 0x72}}, // Saturday
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        serial.clearWritten();
        serial.expect(c.message, Bytes(7, 0x00));
        Result rc;
        int day = c.day, hours = c.hours, minutes = c.minutes;
        rc = Cp290(app).setClockTo(day, hours, minutes);
        EXPECT_EQ(rc, Ok);
        EXPECT_EQ(serial.writtenBytes(), Concat({SixteenFF, c.message}));
    }
}

TEST_F(CP290Test, SetClockFailures) {
    Result rc;
    int day = 1, hours = 7, minutes = 30;
    serial.expect({0x65}, Bytes(3, 0x00));
    rc = Cp290(app).setClockTo(day, hours, minutes);
    EXPECT_EQ(rc, ReplyIncomplete);

    day = 8;
    serial.clearWritten();
    rc = Cp290(app).setClockTo(day, hours, minutes);
    EXPECT_EQ(rc, Result::RunTimeError(errnum::InvalidArgument));
    EXPECT_TRUE(serial.written().empty());
}

// ---------- synchronising the clock ----------

class CP290SyncTest : public CP290Test {
protected:
    std::vector<std::string> countdown() const {
        std::vector<std::string> texts;
        for (const auto& [panel, text] : ui.panels)
            if (panel == 1)
                texts.push_back(text);
        return texts;
    }
};

TEST_F(CP290SyncTest, CountsDownAndSetsTheClockAsTheNextMinuteStarts) {
    world.setNow(At(2026, 11, 11, 14, 3, 14)); // the port's settle second makes it :15
    serial.expect({0x02, 0x04, 0x0E, 0x04, 0x16}, Bytes(7, 0x00));
    size_t writtenWhenLateEventRan = 0;
    world.schedule(1000 + 44500, [&] { writtenWhenLateEventRan = serial.written().size(); });
    Result rc = app.x10().setClock();
    EXPECT_EQ(rc, Ok);

    std::vector<std::string> expected;
    for (int n = 45; n >= 2; --n)
        expected.push_back("Synchronizing CP290 Clock, Waiting " + std::to_string(n) + " Seconds");
    EXPECT_EQ(countdown(), expected);
    // Wednesday 14:04: minutes, hours, Wednesday's bit, checksum.
    EXPECT_EQ(serial.writtenBytes(), Concat({SixteenFF, {0x02, 0x04, 0x0E, 0x04, 0x16}}));
    EXPECT_EQ(serial.written().front().atMs, 1000 + 45000);
    // No events run during second 59: the event due then waited until the clock was written.
    EXPECT_EQ(writtenWhenLateEventRan, 21u);
}

TEST_F(CP290SyncTest, CountdownBlocksBetweenSecondsAndSleepsInSmallSteps) {
    world.setNow(At(2026, 11, 11, 14, 3, 49, 300)); // :50.300 after the settle second
    serial.expect({0x02}, Bytes(7, 0x00), 0);
    Result rc;
    int waitsBefore = world.waits();
    rc = app.x10().setClock();
    EXPECT_EQ(rc, Ok);
    // About two waits a second of the countdown and one per received byte; never a spin.
    EXPECT_LT(world.waits() - waitsBefore, 40);
    EXPECT_EQ(countdown().front(), "Synchronizing CP290 Clock, Waiting 10 Seconds");
    EXPECT_EQ(countdown().back(), "Synchronizing CP290 Clock, Waiting 2 Seconds");
}

TEST_F(CP290SyncTest, StartedInSecond59ShowsNoCountdown) {
    world.setNow(At(2026, 11, 11, 23, 59, 58, 500)); // 23:59:59.500 once the port has settled
    serial.expect({0x02}, Bytes(7, 0x00));
    Result rc = app.x10().setClock();
    EXPECT_EQ(rc, Ok);
    EXPECT_TRUE(countdown().empty());
    // Thursday 12 November, 00:00.
    EXPECT_EQ(serial.writtenBytes(), Concat({SixteenFF, {0x02, 0x00, 0x00, 0x08, 0x08}}));
}

TEST_F(CP290SyncTest, FailureOfTheClockSettingIsTheResult) {
    world.setNow(At(2026, 11, 11, 14, 3, 57));
    serial.setSilent(true);
    Result rc = app.x10().setClock();
    EXPECT_EQ(rc, NoResponse);
}

} // namespace
} // namespace domira::test
