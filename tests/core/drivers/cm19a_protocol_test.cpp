#include "core/drivers/cm19a/cm19a_protocol.h"

#include <gtest/gtest.h>

#include <vector>

namespace domira::cm19a {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(Cm19aProtocol, WhatIsSentForEachCommand) {
    struct Case {
        rf::StandardCommand command;
        std::optional<Bytes> frame;
    };
    std::vector<Case> cases = {
        {{0, 1, rf::RfFunction::On}, Bytes{0x20, 0x60, 0x9F, 0x00, 0xFF}},
        {{0, 9, rf::RfFunction::Off}, Bytes{0x20, 0x64, 0x9B, 0x20, 0xDF}},
        {{1, 0, rf::RfFunction::Dim}, Bytes{0x20, 0x70, 0x8F, 0x98, 0x67}},
        {{16, 1, rf::RfFunction::On}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RfFrame(c.command), c.frame)
            << rf::RfText({.standard = c.command, .security = {}});
    EXPECT_EQ(StartupFrames()[0], (Bytes{0x80, 0x01, 0x00, 0x20, 0x14}));
    EXPECT_EQ(StartupFrames()[1], (Bytes{0x83, 0x01, 0x00, 0x20, 0x14}));
}

TEST(Cm19aProtocol, WhatEachReceivedFrameMeans) {
    struct Case {
        Bytes frame;
        std::string text;
        bool decoded;
    };
    std::vector<Case> cases = {
        {{0x20, 0x60, 0x9F, 0x20, 0xDF}, "RF~A~1~OFF~", true},
        {{0x29, 0x3F, 0x30, 0x0C, 0xF3, 0x00, 0x00}, "RF~S3F~ALERT~", true},
        {{0x20, 0xE2, 0xED, 0xC2, 0x3D}, "RF~SE2~LIGHTS OFF~", true},
        // The CM15A's report byte is not the CM19A's.
        {{0x5D, 0x20, 0x60, 0x9F, 0x20, 0xDF},
         "Undecoded transmission: 93 32 96 159 32 223",
         false},
        {{0x20, 0x60, 0x9F, 0x20}, "Undecoded transmission: 32 96 159 32", false},
    };
    for (const Case& c : cases) {
        Received r = Decode(c.frame);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.rf.has_value(), c.decoded) << c.text;
    }
}

} // namespace
} // namespace domira::cm19a
