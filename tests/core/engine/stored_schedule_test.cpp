#include "core/engine/stored_schedule.h"

#include "core/engine/command_processor.h"
#include "core/schedule/time_zone.h"
#include "tests/core/drivers/driver_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace domira::test {
namespace {

// The two entries of the porch as the CM11A protocol document lays them out, for 2026 in a zone
// without daylight saving: the macro initiator table at 0x15 after two timers (every day 18:30
// and Monday to Friday 23:15, year days 0 to 365 with their ninth bits), no initiators, the
// macros "A3 ON" at 0x17 and "A3 OFF" at 0x1C (house A 6, unit 3 is code 2: bitmap 0x0004).
const Bytes PorchBlock0 = {0xFB, 0x00, 0x00, 0x00, 0x15, 0x7F, 0x00, 0x6D, 0x99, 0x1E,
                           0x9E, 0x00, 0x17, 0x17, 0x3E, 0x00, 0x6D, 0xBB, 0x4B};
const Bytes PorchBlock1 = {0xFB, 0x00, 0x10, 0xCB, 0x00, 0x1C, 0x1C, 0xFF, 0xFF, 0xFF,
                           0x00, 0x01, 0x62, 0x00, 0x04, 0x00, 0x01, 0x63, 0x00};
const Bytes PorchBlock2 = {0xFB, 0x00, 0x20, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

uint8_t Sum(const Bytes& block) {
    unsigned sum = 0;
    for (size_t i = 1; i < block.size(); ++i)
        sum += block[i];
    return static_cast<uint8_t>(sum);
}

class StoredScheduleTest : public DriverTest {
protected:
    StoredScheduleTest() {
        useWaitTime(2);
        zone("UTC0");
        app.state.iniPath = folder.file("Domira.INI");
        app.link.monitoredHouseCode = 0x60;
    }
    ~StoredScheduleTest() override { zone("UTC0"); }
    void zone(const char* rules) {
        setenv("TZ", rules, 1);
        SystemTimeZone::reread();
    }
    void settings(const std::string& text) { std::ofstream(app.state.iniPath) << text; }
    void scriptBlock(const Bytes& block) {
        serial.expect(block, {Sum(block)});
        serial.expect({0x00}, {0x55});
    }
    std::string upload() {
        ProcessCommand(app, QueuedLine{"UPLOADSCHEDULE", CommandSource::Bus, {}});
        return app.status.label();
    }
    TempFolder folder;
};

TEST_F(StoredScheduleTest, PorchUploadedAsTheDocumentLaysItOut) {
    world.setNow(At(2026, 3, 2, 9, 0, 0));
    settings("[Schedule]\nPorch on=daily 18:30 A,3,ON\nPorch off=Mon-Fri 23:15 A,3,OFF\n");
    scriptBlock(PorchBlock0);
    scriptBlock(PorchBlock1);
    scriptBlock(PorchBlock2);
    serial.expect({0x9B}, {0xAA}, 50);
    EXPECT_EQ(upload(), "Upload Schedule: 2 entries stored, 33 of 1024 bytes (3 %);OK");
    Bytes written = serial.writtenBytes();
    ASSERT_GE(written.size(), 3 * 20u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 60),
              Concat({PorchBlock0, {0x00}, PorchBlock1, {0x00}, PorchBlock2, {0x00}}));
    // Then the clock, by the PC's standard time: 09:00 on Monday, year day 60 (the seconds are
    // those the upload took).
    ASSERT_EQ(written.size(), 67u);
    written[61] = 0;
    EXPECT_EQ(Bytes(written.begin() + 60, written.end()),
              (Bytes{0x9B, 0x00, 60, 4, 60, 0x02, 0x60}));

    EXPECT_TRUE(StoredInInterface(app, "Porch on"));
    EXPECT_FALSE(StoredInInterface(app, "Porch"));
    // A restarted program knows what the interface runs.
    app.storedSchedule = {};
    LoadStoredSchedule(app);
    EXPECT_TRUE(StoredInInterface(app, "Porch off"));
    // Another model chosen: the PC runs them again.
    useInterface(CP290);
    EXPECT_FALSE(StoredInInterface(app, "Porch off"));
    useInterface(CM11A);

    // The interface ran the first macro by itself.
    Session(app).open();
    serial.arrive({0x5B, 0x80, 0x17});
    world.advance(50);
    EXPECT_EQ(app.x10().serveIncoming(), "Stored schedule ran Porch on");
    const Module* a3 = app.modules.table().find(0, 2);
    ASSERT_NE(a3, nullptr);
    EXPECT_EQ(a3->state, PowerState::On);
}

TEST_F(StoredScheduleTest, TooBigIsRefusedWithTheSizeItNeeded) {
    std::string text = "[Schedule]\n";
    for (int i = 0; i < 200; ++i)
        text += "E" + std::to_string(i) + "=daily " + std::to_string(i / 60 + 1) + ":" +
                std::to_string(i % 60 / 10) + std::to_string(i % 10) + " A,1,ON\n";
    settings(text);
    EXPECT_EQ(upload(),
              "Upload Schedule: 200 entries need 1905 of 1024 bytes;too big for the interface's "
              "memory");
    EXPECT_TRUE(serial.writtenBytes().empty());
    EXPECT_TRUE(app.storedSchedule.empty());
}

TEST_F(StoredScheduleTest, WhatCannotBeStoredIsNamedAndRunsOnThePc) {
    settings("[Schedule]\nClock=daily 03:00 SYNC\nNear=daily 20:00 random 10 A,4,ON\n");
    // Nothing stored: the empty program, and the clock is left as it is.
    scriptBlock({0xFB, 0x00, 0x00, 0x00, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(upload(), "Upload Schedule: 0 entries stored, 5 of 1024 bytes (0 %);OK");
    std::string log;
    for (const auto& line : app.transmissionLog.lines())
        log += line + "\n";
    EXPECT_NE(log.find("Schedule entry \"Clock\" not stored in the interface: its command is no "
                       "X10 command; it runs on the PC"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\"Near\" not stored in the interface: random under 30"), std::string::npos);
    EXPECT_FALSE(StoredInInterface(app, "Near"));
}

TEST_F(StoredScheduleTest, AnEntrySwitchedOffIsNotStored) {
    settings("[Schedule]\nPorch on=daily 18:30 A,3,ON\nPorch off=Mon-Fri 23:15 A,3,OFF\n");
    app.modules.start(ProfileFile(app.state.iniPath), [](const std::string&) {});
    app.modules.setScheduleEntriesOff({"porch OFF"});
    // The porch's first block up to the end of its one timer: the macro table at 0x0C, the
    // macro "A3 ON" at 0x0E.
    scriptBlock({0xFB, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x00, 0x6D, 0x99, 0x1E, 0x9E, 0x00, 0x0E, 0x0E,
                 0xFF, 0xFF, 0xFF, 0x00, 0x01});
    scriptBlock({0xFB, 0x00, 0x10, 0x62, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                 0x00, 0x00, 0x00, 0x00, 0x00});
    serial.expect({0x9B}, {0xAA}, 50);
    EXPECT_EQ(upload(), "Upload Schedule: 1 entry stored, 19 of 1024 bytes (2 %);OK");
    EXPECT_TRUE(StoredInInterface(app, "PORCH ON"));
    EXPECT_FALSE(StoredInInterface(app, "Porch off"));
}

TEST_F(StoredScheduleTest, ANewYearStoresItAgainOnce) {
    app.state.storeSchedule = true;
    app.storedSchedule.year = 2026;
    app.storedSchedule.interfaceType = CM11A;
    app.storedSchedule.macros.push_back({0x17, {{"Porch on", "A,3,ON"}}});
    world.setNow(At(2026, 12, 31, 23, 59, 0));
    ProcessCommand(app, QueuedLine{"ASYNC=1", CommandSource::Bus, {}});
    EXPECT_EQ(app.commandQueue.size(), 0u);
    world.setNow(At(2027, 1, 1, 0, 1, 0));
    for (int i = 0; i < 2; ++i)
        ProcessCommand(app, QueuedLine{"ASYNC=1", CommandSource::Bus, {}});
    ASSERT_EQ(app.commandQueue.size(), 1u);
    EXPECT_EQ(app.commandQueue.takeFirst().text, "UPLOADSCHEDULE");
}

TEST_F(StoredScheduleTest, AFailedUploadLeavesNothingStored) {
    settings("[Schedule]\nPorch on=daily 18:30 A,3,ON\n");
    app.storedSchedule.macros.push_back({0x17, {{"Porch on", "A,3,ON"}}});
    EXPECT_EQ(upload(), "Upload Schedule: stopped, the interface holds part of it;No response "
                        "from Interface");
    EXPECT_TRUE(app.storedSchedule.empty());
}

// In a zone with summer time the interface keeps standard time: the porch's 18:30 is three
// timers (18:30 until the clocks go forward on 29 March, year day 87; 17:30 until they go back
// on 25 October, day 297; 18:30 again to the year's end, day 365 of a leap year included), and
// the clock is set an hour back in summer.
TEST_F(StoredScheduleTest, SummerTimeSplitsTheTimesAndSetsTheClockAnHourBack) {
    zone("CET-1CEST,M3.5.0,M10.5.0/3");
    world.setNow(At(2026, 7, 1, 12, 0, 0)); // a Wednesday, year day 181
    settings("[Schedule]\nPorch on=daily 18:30 A,3,ON\n");
    scriptBlock({0xFB, 0x00, 0x00, 0x00, 0x1E, 0x7F, 0x00, 0x56, 0x99, 0x1E, 0x1E, 0x00, 0x20, 0x20,
                 0x7F, 0x57, 0x28, 0x88, 0x5A});
    scriptBlock({0xFB, 0x00, 0x10, 0xDA, 0x00, 0x20, 0x20, 0x7F, 0x29, 0x6D, 0x99, 0x9E, 0x9E, 0x00,
                 0x20, 0x20, 0xFF, 0xFF, 0xFF});
    scriptBlock({0xFB, 0x00, 0x20, 0x00, 0x01, 0x62, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                 0x00, 0x00, 0x00, 0x00, 0x00});
    serial.expect({0x9B}, {0xAA}, 50);
    EXPECT_EQ(upload(), "Upload Schedule: 1 entry stored, 37 of 1024 bytes (4 %);OK");
    Bytes written = serial.writtenBytes();
    ASSERT_EQ(written.size(), 67u);
    written[61] = 0;
    EXPECT_EQ(Bytes(written.begin() + 60, written.end()), (Bytes{0x9B, 0, 60, 5, 181, 0x08, 0x60}));
    EXPECT_EQ(app.link.clockBehindMinutes, 60);
}

TEST_F(StoredScheduleTest, NotSupportedByTheCp290) {
    useInterface(CP290);
    settings("[Schedule]\nPorch on=daily 18:30 A,3,ON\n");
    EXPECT_EQ(upload(), "Upload Schedule;not supported by this interface");
}

} // namespace
} // namespace domira::test
