#include "core/modules/rf_devices.h"

#include "platform/fake/fake_world.h"

#include <gtest/gtest.h>

namespace domira {
namespace {

rf::RfMessage Security(uint8_t id, uint8_t code) {
    return *rf::DecodeRf(rf::EncodeSecurity(id, code));
}

TEST(RfDevices, TheSecurityLinesOfModules) {
    ProfileFile ini("unused", "[Modules]\nA1=light,Hall lamp\nS3F=door,Back door\n"
                              "s1a = Motion , Hall motion, 90\nSE2=securityremote,Key fob\n"
                              "S10=window,Nope\nS11=door\nS12=motion,Porch,0\nS3f=door,Again\n");
    std::vector<std::string> problems;
    auto devices = ReadRfDeviceList(ini, [&](const std::string& p) { problems.push_back(p); });
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].id, 0x3F);
    EXPECT_EQ(devices[0].name, "Back door");
    EXPECT_EQ(devices[1].kind, RfDeviceKind::Motion);
    EXPECT_EQ(devices[1].quietSeconds, 90);
    EXPECT_EQ(devices[2].kind, RfDeviceKind::SecurityRemote);
    // Kept as a module without a name is: under its address.
    EXPECT_EQ(devices[3].id, 0x11);
    EXPECT_EQ(devices[3].name, "S11");
    EXPECT_EQ(problems.size(), 3u); // unknown type, bad quiet time, a second S3F
}

class RfDeviceTableTest : public ::testing::Test {
protected:
    RfDeviceTableTest() {
        table.setDevices({{0x3F, RfDeviceKind::Door, "Back door", 60},
                          {0x1A, RfDeviceKind::Motion, "Hall motion", 30},
                          {0xE2, RfDeviceKind::SecurityRemote, "Key fob", 60}});
        table.changeObservers.push_back([this](const RfDeviceState& s, const std::string& src) {
            changes.push_back(s.address() + " " + s.state + " " + src);
        });
        table.eventObservers.push_back([this](const RfDeviceState& s, const std::string& e) {
            changes.push_back(s.address() + " event " + e);
        });
        table.onLowBattery = [this](const RfDeviceState& s) {
            changes.push_back(s.address() + " low battery");
        };
    }
    fake::FakeWorld world;
    RfDeviceTable table{world, world};
    std::vector<std::string> changes;
};

TEST_F(RfDeviceTableTest, WhatEachMessageDoes) {
    struct Case {
        rf::RfMessage message;
        std::vector<std::string> told;
    };
    std::vector<Case> cases = {
        {Security(0x3F, 0x04), {"S3F open heard"}},
        {Security(0x3F, 0x04), {}}, // the sensor repeats itself: nothing new
        {Security(0x3F, 0x84), {"S3F closed heard"}},
        {Security(0x3F, 0x85), {"S3F low battery", "S3F closed heard"}},
        {Security(0x3F, 0x85), {}},                 // told once
        {Security(0x3F, 0x04), {"S3F open heard"}}, // battery changed: told in the change
        {Security(0xE2, 0x26), {"SE2 event panic"}},
        {Security(0xE2, 0x26), {"SE2 event panic"}},
        {Security(0x77, 0x04), {}}, // not listed
        {*rf::DecodeRf(*rf::EncodeStandard({0, 1, rf::RfFunction::On})), {}},
    };
    for (const Case& c : cases) {
        changes.clear();
        table.heard(c.message);
        EXPECT_EQ(changes, c.told) << rf::RfText(c.message);
    }
    ASSERT_TRUE(table.find(0x3F)->lastHeard);
}

TEST_F(RfDeviceTableTest, MotionGoesOffAfterItsQuietTimeOrItsOwnOff) {
    table.heard(Security(0x1A, 0x0C));
    world.advance(20000);
    table.heard(Security(0x1A, 0x0C)); // tripped again: the quiet time starts afresh
    world.advance(20000);
    EXPECT_EQ(table.find(0x1A)->state, "on");
    world.advance(11000);
    EXPECT_EQ(table.find(0x1A)->state, "off");
    EXPECT_EQ(changes, (std::vector<std::string>{"S1A on heard", "S1A off quiet"}));
    changes.clear();
    table.heard(Security(0x1A, 0x0C));
    table.heard(Security(0x1A, 0x8C));
    world.advance(60000);
    EXPECT_EQ(changes, (std::vector<std::string>{"S1A on heard", "S1A off heard"}));
}

// After a restart a motion sensor that was on must not stay on for good: its quiet time counts
// from its last alert, which may be long past.
TEST_F(RfDeviceTableTest, ARestoredMotionSensorTakesWhatIsLeftOfItsQuietTime) {
    LocalDateTime now{2027, 1, 3, 22, 0, 0};
    world.setNow(now);
    auto ago = [&](int seconds) {
        LocalDateTime t{2027, 1, 3, 21, 59, 0};
        t.second = 60 - seconds; // seconds before 22:00:00, under a minute
        if (seconds == 0)
            t = now;
        return t;
    };
    struct Case {
        const char* what;
        std::optional<LocalDateTime> lastAlert;
        std::vector<std::string> atOnce;
        int offAfterMs; // 0: off at once
    } cases[] = {
        {"alert long past", LocalDateTime{2027, 1, 2, 8, 0, 0}, {"S1A off quiet"}, 0},
        {"alert older than the quiet time", ago(40), {"S1A off quiet"}, 0},
        {"alert within the quiet time", ago(10), {}, 20000},
        {"alert time not known", std::nullopt, {}, 30000},
        {"alert ahead of the clock", LocalDateTime{2027, 1, 4, 9, 0, 0}, {}, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table.setDevices({});
        table.setDevices({{0x1A, RfDeviceKind::Motion, "Hall motion", 30}});
        changes.clear();
        RfDeviceState saved;
        saved.device = {0x1A, RfDeviceKind::Motion, "old name", 30};
        saved.state = "on";
        saved.lastAlert = c.lastAlert;
        table.restore(saved);
        EXPECT_EQ(changes, c.atOnce);
        EXPECT_EQ(table.find(0x1A)->device.name, "Hall motion"); // the settings' definition
        if (c.offAfterMs == 0)
            continue;
        world.advance(c.offAfterMs - 500);
        EXPECT_EQ(table.find(0x1A)->state, "on");
        world.advance(1000);
        EXPECT_EQ(table.find(0x1A)->state, "off");
        world.setNow(now);
    }
    // A device listed now as another kind takes nothing of what was kept.
    table.setDevices({{0x1A, RfDeviceKind::Door, "Hall door", 60}});
    RfDeviceState motion;
    motion.device = {0x1A, RfDeviceKind::Motion, "Hall motion", 30};
    motion.state = "on";
    table.restore(motion);
    EXPECT_EQ(table.find(0x1A)->state, "unknown");
}

TEST(RfStamps, LocalTimesRoundTripAndCount) {
    LocalDateTime t{2027, 3, 1, 0, 0, 5};
    EXPECT_EQ(StampText(t), "2027-03-01T00:00:05");
    auto back = ParseStamp("2027-03-01T00:00:05");
    ASSERT_TRUE(back);
    EXPECT_EQ(LocalSeconds(*back), LocalSeconds(t));
    // Across a month end and a leap day.
    EXPECT_EQ(LocalSeconds(*ParseStamp("2028-03-01T00:00:00")) -
                  LocalSeconds(*ParseStamp("2028-02-28T23:59:59")),
              86401);
    EXPECT_EQ(LocalSeconds(*ParseStamp("1970-01-01T00:01:00")), 60);
    for (const char* bad : {"2027-13-01T00:00:00", "2027-01-32T00:00:00", "2027-01-01T24:00:00",
                            "2027-01-01 00:00:00", "2027-1-01T00:00:00", "", "-"})
        EXPECT_FALSE(ParseStamp(bad)) << bad;
}

} // namespace
} // namespace domira
