#include "core/drivers/x10rf/rf_report.h"
#include "core/x10/rf_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace domira::rf {
namespace {

using Bytes = std::vector<uint8_t>;

std::optional<RfMessage> Decode(const Bytes& b) {
    return DecodeRf(b);
}

// Standard commands, both ways: the bytes each command is, and what those bytes mean.
TEST(RfFrames, StandardCommandsBothWays) {
    struct Case {
        StandardCommand command;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {{0, 1, RfFunction::On}, {0x60, 0x9F, 0x00, 0xFF}},
        {{0, 1, RfFunction::Off}, {0x60, 0x9F, 0x20, 0xDF}},
        {{0, 9, RfFunction::On}, {0x64, 0x9B, 0x00, 0xFF}},
        {{15, 1, RfFunction::Off}, {0x30, 0xCF, 0x20, 0xDF}},
        {{0, 16, RfFunction::Off}, {0x64, 0x9B, 0x78, 0x87}},
        {{1, 2, RfFunction::On}, {0x70, 0x8F, 0x10, 0xEF}},
        {{0, 0, RfFunction::Dim}, {0x60, 0x9F, 0x98, 0x67}},
        {{12, 0, RfFunction::Bright}, {0x00, 0xFF, 0x88, 0x77}},
    };
    for (const Case& c : cases) {
        auto bytes = EncodeStandard(c.command);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(Bytes(bytes->begin(), bytes->end()), c.bytes)
            << RfText({.standard = c.command, .security = {}});
        auto m = Decode(c.bytes);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->kind, RfMessage::Kind::Standard);
        EXPECT_EQ(m->standard, c.command);
    }
    for (int h = 0; h < 16; ++h)
        for (int u = 1; u <= 16; ++u)
            for (RfFunction f : {RfFunction::On, RfFunction::Off}) {
                auto b = EncodeStandard({static_cast<int>(h), static_cast<int>(u), f});
                auto m = DecodeRf(*b);
                ASSERT_TRUE(m);
                EXPECT_EQ(m->standard,
                          (StandardCommand{static_cast<int>(h), static_cast<int>(u), f}));
            }
}

TEST(RfFrames, SecurityMessagesAndWhatIsRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<SecurityMessage> security; // nullopt: refused or not security
    };
    std::vector<Case> cases = {
        {"motion alert",
         {0x3F, 0x30, 0x0C, 0xF3},
         SecurityMessage{0x3F, 0x0C, SecurityDevice::MotionSensor, SecurityAction::Alert, false}},
        {"door closed, low battery",
         {0x3F, 0x30, 0x85, 0x7A},
         SecurityMessage{0x3F, 0x85, SecurityDevice::ContactSensor, SecurityAction::Normal, true}},
        {"door open, max delay",
         {0x12, 0x1D, 0x00, 0xFF},
         SecurityMessage{0x12, 0x00, SecurityDevice::ContactSensor, SecurityAction::Alert, false}},
        {"remote panic",
         {0xE2, 0xED, 0x26, 0xD9},
         SecurityMessage{0xE2, 0x26, SecurityDevice::Remote, SecurityAction::Panic, false}},
        {"remote disarm",
         {0xE2, 0xED, 0x82, 0x7D},
         SecurityMessage{0xE2, 0x82, SecurityDevice::Remote, SecurityAction::Disarm, false}},
        {"a code no device sends", {0x3F, 0x30, 0x77, 0x88}, std::nullopt},
        {"bad id complement", {0x3F, 0x31, 0x0C, 0xF3}, std::nullopt},
        {"bad function complement", {0x3F, 0x30, 0x0C, 0xF2}, std::nullopt},
        {"standard with stray bits", {0x61, 0x9E, 0x00, 0xFF}, std::nullopt},
        {"three bytes", {0x60, 0x9F, 0x00}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto m = Decode(c.bytes);
        if (!c.security) {
            EXPECT_FALSE(m && m->kind == RfMessage::Kind::Security) << c.name;
            continue;
        }
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->kind, RfMessage::Kind::Security) << c.name;
        EXPECT_EQ(m->security, *c.security) << c.name;
    }
    EXPECT_FALSE(Decode({0x61, 0x9E, 0x00, 0xFF}));
}

TEST(RfFrames, SensorsSendWhatTheyAreDecodedAs) {
    for (SecurityDevice d : {SecurityDevice::MotionSensor, SecurityDevice::ContactSensor})
        for (SecurityAction a : {SecurityAction::Alert, SecurityAction::Normal})
            for (bool low : {false, true}) {
                auto code = SecurityCode(d, a, low);
                ASSERT_TRUE(code);
                auto m = DecodeRf(EncodeSecurity(0x5A, *code));
                ASSERT_TRUE(m);
                EXPECT_EQ(m->security.device, d);
                EXPECT_EQ(m->security.action, a);
                EXPECT_EQ(m->security.lowBattery, low);
            }
    EXPECT_FALSE(SecurityCode(SecurityDevice::MotionSensor, SecurityAction::Panic, false));
}

TEST(RfFrames, ReportsAndTexts) {
    auto sensor = DecodeRfReport(Bytes{0x29, 0x3F, 0x30, 0x04, 0xFB, 0x12, 0x12});
    ASSERT_TRUE(sensor);
    EXPECT_EQ(RfText(*sensor), "RF~S3F~ALERT~");
    // The id's two extra bytes must have even parity.
    EXPECT_FALSE(DecodeRfReport(Bytes{0x29, 0x3F, 0x30, 0x04, 0xFB, 0x12, 0x13}));
    // A standard command is no sensor report.
    EXPECT_FALSE(DecodeRfReport(Bytes{0x29, 0x60, 0x9F, 0x20, 0xDF, 0x00, 0x00}));
    auto off = DecodeRfReport(Bytes{0x20, 0x60, 0x9F, 0x20, 0xDF});
    ASSERT_TRUE(off);
    EXPECT_EQ(RfText(*off), "RF~A~1~OFF~");
    EXPECT_EQ(RfText(*DecodeRf(EncodeSecurity(0x3F, 0x8D))), "RF~S3F~NORMAL~LOW BATTERY~");
    EXPECT_EQ(RfText(*DecodeRf(*EncodeStandard({2, 0, RfFunction::Bright}))), "RF~C~BRIGHT~");
}

TEST(RfFrames, SecurityAddresses) {
    EXPECT_EQ(SecurityAddress(0x3F), "S3F");
    EXPECT_EQ(SecurityAddress(0x05), "S05");
    EXPECT_EQ(ParseSecurityAddress("S3F"), 0x3F);
    EXPECT_EQ(ParseSecurityAddress("s0a"), 0x0A);
    for (const char* bad : {"S3", "S3FF", "X3F", "S3G", "", "A1"})
        EXPECT_FALSE(ParseSecurityAddress(bad)) << bad;
}

} // namespace
} // namespace domira::rf
