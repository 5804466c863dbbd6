#include "core/drivers/serial/serial_session.h"

#include "core/drivers/result.h"
#include "driver_fixture.h"
#include "platform/run_error.h"

#include <gtest/gtest.h>

namespace domira::test {
namespace {

using SerialLinkTest = DriverTest;

// ---------- opening and closing ----------

TEST_F(SerialLinkTest, LineSettingsFollowTheInterface) {
    struct Case {
        int type;
        const char* settings;
    };
    for (const Case& c :
         {Case{CP290, "600,N,8,1"}, Case{CM11A, "4800,N,8,1"}, Case{CP10A, "4800,N,8,1"}}) {
        SCOPED_TRACE(c.type);
        Session(app).close();
        useInterface(c.type);
        app.state.commPort = 3;
        Session(app).open();
        EXPECT_TRUE(serial.isOpen());
        EXPECT_EQ(serial.settings(), c.settings);
        EXPECT_EQ(serial.portNumber(), 3);
    }
}

TEST_F(SerialLinkTest, OpenSettlesOneSecondWithoutEvents) {
    bool ran = false;
    world.schedule(500, [&] { ran = true; });
    Session(app).open();
    EXPECT_EQ(world.nowMs(), 1000);
    EXPECT_FALSE(ran);
    EXPECT_EQ(world.waits(), 0);
}

TEST_F(SerialLinkTest, OpeningAnOpenPortAppliesNothingAndDoesNotWait) {
    Session(app).open();
    int64_t after = world.nowMs();
    useInterface(CP290);
    Session(app).open();
    EXPECT_EQ(world.nowMs(), after);
    EXPECT_EQ(serial.settingsApplied(), 1);
    EXPECT_EQ(serial.settings(), "4800,N,8,1");
    EXPECT_EQ(serial.opens(), 1);
}

TEST_F(SerialLinkTest, FailedOpensShowOneBoxPerNewErrorNumber) {
    serial.failOpen(RunError(13, "Permission denied on /dev/ttyS0"));
    Session(app).open();
    Session(app).open();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "CommPort could not be opened: Permission denied on /dev/ttyS0");
    EXPECT_EQ(ui.boxes[0].title, "Domira ~ ERROR");
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(app.link.portError, 13);
    EXPECT_EQ(world.nowMs(), 0); // no settle after a failure

    serial.failOpen(RunError(2, "No such device /dev/ttyS0"));
    Session(app).open();
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(app.link.portError, 2);
}

TEST_F(SerialLinkTest, OpenFailureIsNotClearedBySuccess) {
    serial.failOpen(RunError(13, "denied"));
    Session(app).open();
    serial.failOpen(std::nullopt);
    Session(app).open();
    EXPECT_TRUE(serial.isOpen());
    EXPECT_EQ(app.link.portError, 13);
}

TEST_F(SerialLinkTest, FailedSettingsStepIsReportedEvenWhenTheOpenWorks) {
    serial.failSettings(RunError(380, "Invalid line settings"));
    Session(app).open();
    EXPECT_TRUE(serial.isOpen());
    EXPECT_EQ(app.link.portError, 380);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "CommPort could not be opened: Invalid line settings");
}

TEST_F(SerialLinkTest, AnErrorNumberThatReadsAsNoErrorStillRefusesWork) {
    serial.failOpen(RunError(0, "odd failure"));
    Session(app).open();
    EXPECT_GT(app.link.portError, 0);
}

TEST_F(SerialLinkTest, CloseClosesOnlyAnOpenPort) {
    Session(app).close();
    EXPECT_EQ(serial.closes(), 0);
    Session(app).open();
    Session(app).close();
    EXPECT_FALSE(serial.isOpen());
    EXPECT_EQ(serial.closes(), 1);
}

// ---------- reply buffer ----------

TEST_F(SerialLinkTest, InitClearsOnlyTheExpectedSlotsAndNeverBeyondTheBuffer) {
    struct Case {
        int expected;
        int cleared;
    };
    for (const Case& c : {Case{3, 3}, Case{0, 0}, Case{21, 21}, Case{30, 21}, Case{-4, 0}}) {
        SCOPED_TRACE(c.expected);
        link().bytes.fill(7);
        link().expected = c.expected;
        Session(app).clearReply();
        for (int i = 0; i < ReplyBuffer::Slots; ++i)
            EXPECT_EQ(link().bytes[i], i < c.cleared ? -1 : 7) << i;
    }
}

// ---------- reading ----------

class ReadTest : public DriverTest {
protected:
    void SetUp() override { Session(app).open(); }
    int64_t start = 0;
    void prepare(int expected) {
        link().expected = expected;
        link().received = 0;
        Session(app).clearReply();
        start = world.nowMs();
    }
    int64_t elapsed() const { return world.nowMs() - start; }
};

TEST_F(ReadTest, NothingExpectedIsCompleteAtOnce) {
    prepare(0);
    Result rc = Session(app).readReply(15);
    EXPECT_EQ(rc, Ok);
    EXPECT_EQ(elapsed(), 0);
}

TEST_F(ReadTest, SilentInterfaceGivesNoResponseAfterTheWaitAndBlocksInsteadOfSpinning) {
    prepare(1);
    int waitsBefore = world.waits();
    Result rc = Session(app).readReply(1);
    EXPECT_EQ(rc, NoResponse);
    EXPECT_EQ(elapsed(), 1000);
    EXPECT_LE(world.waits() - waitsBefore, 2);
}

TEST_F(ReadTest, PartialReplyGivesReplyIncompleteWithTheBytesAndEmptySlots) {
    prepare(7);
    serial.arrive({0x10, 0x20, 0x30}, 100, 5);
    Result rc = Session(app).readReply(2);
    EXPECT_EQ(rc, ReplyIncomplete);
    EXPECT_EQ(link().received, 3);
    std::vector<int> slots(link().bytes.begin(), link().bytes.begin() + 7);
    EXPECT_EQ(slots, (std::vector<int>{0x10, 0x20, 0x30, -1, -1, -1, -1}));
    EXPECT_EQ(elapsed(), 2000);
}

TEST_F(ReadTest, CompleteReplyReturnsWhenTheLastByteArrives) {
    prepare(2);
    serial.arrive({0xAB, 0xCD}, 300, 200);
    Result rc = Session(app).readReply(15);
    EXPECT_EQ(rc, Ok);
    EXPECT_EQ(link().bytes[0], 0xAB);
    EXPECT_EQ(link().bytes[1], 0xCD);
    EXPECT_EQ(elapsed(), 500);
}

TEST_F(ReadTest, CompleteReadIsOk) {
    prepare(1);
    serial.arrive({0x55});
    Result rc = Session(app).readReply(1);
    EXPECT_EQ(rc, Ok);
    EXPECT_EQ(link().bytes[0], 0x55);
}

TEST_F(ReadTest, ReadAcrossMidnightEndsAfterItsWait) {
    world.setNow(At(2026, 11, 11, 23, 59, 59, 500));
    prepare(1);
    Result rc = Session(app).readReply(2);
    EXPECT_EQ(rc, NoResponse);
    EXPECT_EQ(elapsed(), 2000);
}

TEST_F(ReadTest, LateAndSurplusBytesStayWaiting) {
    prepare(2);
    serial.arrive({1, 2, 3, 4});
    serial.arrive({5}, 1500);
    Result rc = Session(app).readReply(1);
    EXPECT_EQ(rc, Ok);
    EXPECT_EQ(serial.buffered(), 2);
    world.advance(1500);
    EXPECT_EQ(serial.buffered(), 3);
}

TEST_F(ReadTest, MoreExpectedThanSlotsStopsAtTheLastSlot) {
    prepare(25);
    serial.arrive(Bytes(25, 0x33));
    link().bytes.fill(-1);
    Result rc = Session(app).readReply(1);
    EXPECT_EQ(rc, ReplyIncomplete);
    EXPECT_EQ(link().received, ReplyBuffer::Slots);
    EXPECT_EQ(serial.buffered(), 25 - ReplyBuffer::Slots);
}

TEST_F(ReadTest, EventsRunWhileWaiting) {
    prepare(1);
    bool ran = false;
    world.schedule(300, [&] { ran = true; });
    serial.arrive({9}, 600);
    Result rc = Session(app).readReply(5);
    EXPECT_TRUE(ran);
    EXPECT_EQ(rc, Ok);
}

TEST_F(ReadTest, PortErrorInsideTheWaitBecomesTheResult) {
    struct Case {
        const char* name;
        bool close;
        Result rc;
    };
    // A nested suspend closes the port; a vanished adapter fails every call.
    std::vector<Case> cases = {
        {"closed by a nested event", true, Result::RunTimeError(errnum::PortNotOpen)},
        {"device lost", false, Result::RunTimeError(errnum::DeviceLost)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serial.reappear();
        Session(app).open();
        prepare(3);
        world.schedule(200, [&] {
            if (c.close)
                Session(app).close();
        });
        if (!c.close)
            serial.disappear(200);
        Result rc = Session(app).readReply(5);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(elapsed(), 200);
    }
}

// ---------- CP290 preamble and checksum ----------

TEST_F(ReadTest, SyncDiscardsStaleInputThenWritesSixteenFF) {
    serial.arrive({0x01, 0x02});
    world.advance(1);
    SendCp290Sync(Session(app));
    EXPECT_EQ(serial.buffered(), 0);
    EXPECT_EQ(serial.writtenBytes(), SixteenFF);
}

TEST_F(SerialLinkTest, ChecksumCoversFourSlotsModulo256) {
    struct Case {
        int start;
        std::vector<int> slots;
        bool ok;
    };
    std::vector<Case> cases = {
        {7, {1, 2, 3, 4, 10}, true},
        {7, {200, 100, 0, 0, 44}, true},
        {7, {1, 2, 3, 4, 11}, false},
        {14, {0x62, 0x00, 0x80, 0x10, 0xF2}, true},
        {0, {255, 255, 255, 255, 252}, true},
        {17, {0, 0, 0, 0}, false}, // s + 4 beyond the buffer
        {-1, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        link().bytes.fill(0);
        for (size_t i = 0; i < c.slots.size(); ++i)
            link().bytes[c.start + i] = c.slots[i];
        bool ok = !c.ok;
        ok = Cp290ChecksumOk(link(), c.start);
        EXPECT_EQ(ok, c.ok);
    }
}

// ---------- PC clock and bytes ----------

TEST_F(SerialLinkTest, SetPcTimeKeepsThePcSecondsAndTheDate) {
    world.setNow(At(2026, 11, 11, 10, 20, 33));
    Result rc;
    int hours = 7, minutes = 5;
    rc = Session(app).setPcTime(hours, minutes);
    EXPECT_EQ(rc, Ok);
    EXPECT_EQ(world.clockSettings(), std::vector<std::string>{"07:05:33"});
    LocalDateTime now = world.now();
    EXPECT_EQ(now.day, 11);
    EXPECT_EQ(now.hour, 7);
    EXPECT_EQ(now.minute, 5);
}

TEST_F(SerialLinkTest, SetPcTimeReturnsTheFailuresNumber) {
    int hours = 7, minutes = 5;
    EXPECT_EQ(Session(app).setPcTime(hours, minutes), Ok);
    world.failClockSetting(errnum::PermissionDenied, "Access denied");
    EXPECT_EQ(Session(app).setPcTime(hours, minutes),
              Result::RunTimeError(errnum::PermissionDenied));
}

TEST_F(ReadTest, WriteByteSendsBytesAndRefusesOtherValues) {
    Session(app).writeByte(0);
    Session(app).writeByte(255);
    EXPECT_EQ(serial.writtenBytes(), (Bytes{0x00, 0xFF}));
    for (int bad : {-1, 256}) {
        try {
            Session(app).writeByte(bad);
            ADD_FAILURE() << bad;
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), errnum::InvalidArgument);
        }
    }
    EXPECT_EQ(serial.written().size(), 2u);
}

} // namespace
} // namespace domira::test
