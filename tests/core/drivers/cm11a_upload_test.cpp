#include "core/drivers/cm11a/cm11a_interface.h"
#include "core/drivers/result.h"

#include "driver_fixture.h"
#include "eeprom_example.h"

#include <gtest/gtest.h>

namespace domira::test {
namespace {

class Cm11aUploadTest : public DriverTest {
protected:
    Cm11aUploadTest() { useWaitTime(2); }
    Result store(const Bytes& image) { return app.x10().storeProgram(image); }
    void scriptBlock(const Bytes& block, uint8_t checksum) {
        serial.expect(block, {checksum}, 10);
        serial.expect({0x00}, {0x55}, 200);
    }
};

TEST_F(Cm11aUploadTest, BlocksWithTheirHandshake) {
    for (int model : {CM11A, CP10A}) {
        SCOPED_TRACE(model);
        useInterface(model);
        serial.clearWritten();
        scriptBlock(ExampleBlock1, 0xB8);
        scriptBlock(ExampleBlock2, 0x57);
        scriptBlock(ExampleBlock3, 0x8C);
        EXPECT_EQ(store(ExampleImage()), Ok);
        EXPECT_EQ(serial.writtenBytes(),
                  Concat({ExampleBlock1, {0x00}, ExampleBlock2, {0x00}, ExampleBlock3, {0x00}}));
        EXPECT_EQ(serial.pendingRules(), 0);
    }
}

TEST_F(Cm11aUploadTest, AWrongChecksumSendsTheBlockAgain) {
    serial.expect(ExampleBlock1, {0x00});
    scriptBlock(ExampleBlock1, 0xB8);
    scriptBlock(ExampleBlock2, 0x57);
    scriptBlock(ExampleBlock3, 0x8C);
    EXPECT_EQ(store(ExampleImage()), Ok);
    EXPECT_EQ(
        serial.writtenBytes(),
        Concat(
            {ExampleBlock1, ExampleBlock1, {0x00}, ExampleBlock2, {0x00}, ExampleBlock3, {0x00}}));
}

TEST_F(Cm11aUploadTest, FailuresStopTheUpload) {
    struct Case {
        const char* name;
        std::vector<std::pair<Bytes, Bytes>> script;
        Result rc;
        Bytes written;
    };
    const std::vector<Case> cases = {
        {"silent interface", {}, NoResponse, ExampleBlock1},
        {"a wrong checksum three times",
         {{ExampleBlock1, {0x01}}, {ExampleBlock1, {0x02}}, {ExampleBlock1, {0x03}}},
         ChecksumMismatch,
         Concat({ExampleBlock1, ExampleBlock1, ExampleBlock1})},
        {"no ready byte after the acknowledgement",
         {{ExampleBlock1, {0xB8}}},
         NoResponse,
         Concat({ExampleBlock1, {0x00}})},
        {"something else than ready",
         {{ExampleBlock1, {0xB8}}, {{0x00}, {0x5A}}},
         ReplyIncomplete,
         Concat({ExampleBlock1, {0x00}})},
        {"silent after the first block",
         {{ExampleBlock1, {0xB8}}, {{0x00}, {0x55}}},
         NoResponse,
         Concat({ExampleBlock1, {0x00}, ExampleBlock2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serial.clearWritten();
        serial.clearScript();
        for (const auto& [trigger, reply] : c.script)
            serial.expect(trigger, reply);
        EXPECT_EQ(store(ExampleImage()), c.rc);
        EXPECT_EQ(serial.writtenBytes(), c.written);
    }
}

TEST_F(Cm11aUploadTest, TooBigIsRefusedBeforeAnyBlock) {
    EXPECT_EQ(store(Bytes(1025, 0x00)), ProgramTooBig);
    EXPECT_TRUE(serial.writtenBytes().empty());
    EXPECT_EQ(app.x10().programCapacity(), 1024);
}

TEST_F(Cm11aUploadTest, ModelsWithoutAStoredProgram) {
    useInterface(CP290);
    EXPECT_EQ(store(ExampleImage()), NotSupported);
    EXPECT_EQ(app.x10().programCapacity(), 0);
    EXPECT_TRUE(serial.writtenBytes().empty());
}

TEST_F(Cm11aUploadTest, AStoredMacroReportNamesItsAddress) {
    std::vector<int> reported;
    app.x10().events.storedMacro = [&reported](int address) {
        reported.push_back(address);
        return std::string("ran ") + std::to_string(address);
    };
    Session(app).open();
    // Bit 7 of the high byte is always set; bits 4-6 tell a macro initiator's reserved bits.
    serial.arrive({0x5B, 0x80, 0x1D});
    world.advance(50);
    EXPECT_EQ(app.x10().serveIncoming(), "ran 29");
    serial.arrive({0x5B, 0xF3, 0x22});
    world.advance(50);
    EXPECT_EQ(app.x10().serveIncoming(), "ran 802");
    serial.arrive({0x5B, 0x80});
    world.advance(50);
    EXPECT_EQ(app.x10().serveIncoming(), "Incomplete Transmission");
    EXPECT_EQ(reported, (std::vector<int>{0x1D, 0x322}));
}

} // namespace
} // namespace domira::test

namespace domira::test {
namespace {

// While a stored schedule keeps the interface in standard time, its clock is set an hour
// behind the PC's summer time and read back an hour forward.
TEST_F(Cm11aUploadTest, ClockKeptBehindThePc) {
    app.link.clockBehindMinutes = 60;
    app.link.monitoredHouseCode = 0x60;
    // 00:30:10 on Thursday 1 January 2026 is 23:30:10 on Wednesday 31 December 2025, year day
    // 364: minute 30 + 60 (hour 23 is odd), hour 11.
    Session(app).open();
    world.setNow(At(2026, 1, 1, 0, 30, 10));
    serial.expect({0x9B, 10, 90, 11, 364 - 256, 0x08 | 0x80, 0x60}, {0x00});
    EXPECT_EQ(app.x10().setClock(), Ok);
    EXPECT_EQ(serial.writtenBytes(), (Bytes{0x9B, 10, 90, 11, 364 - 256, 0x08 | 0x80, 0x60}));

    Bytes status(14, 0x11);
    status[3] = 75; // 15:15 by the interface
    status[4] = 7;
    serial.expect({0x8B}, status);
    ClockReading r = app.x10().readClock(false);
    EXPECT_EQ(r.result, Ok);
    EXPECT_EQ(r.hours, 16);
    EXPECT_EQ(r.minutes, 15);
}

} // namespace
} // namespace domira::test
