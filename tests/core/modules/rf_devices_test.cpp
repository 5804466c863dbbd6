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
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].id, 0x3F);
    EXPECT_EQ(devices[0].name, "Back door");
    EXPECT_EQ(devices[1].kind, RfDeviceKind::Motion);
    EXPECT_EQ(devices[1].quietSeconds, 90);
    EXPECT_EQ(devices[2].kind, RfDeviceKind::SecurityRemote);
    EXPECT_EQ(problems.size(), 4u); // unknown type, no name, bad quiet time, a second S3F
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

} // namespace
} // namespace domira
