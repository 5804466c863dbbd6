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

// Both ways over many houses and units: the published code tables' bytes, written out, as the
// CM19A sends them and reports them (the CM15A carries the same after its own type byte).
TEST(Cm19aProtocol, TheRfCodeTableBothWays) {
    using F = rf::RfFunction;
    struct Row {
        rf::StandardCommand command;
        Bytes air;
        const char* text;
    };
    const std::vector<Row> rows = {
        {{2, 3, F::On}, {0x40, 0xBF, 0x08, 0xF7}, "RF~C~3~ON~"},
        {{15, 16, F::On}, {0x34, 0xCB, 0x58, 0xA7}, "RF~P~16~ON~"},
        {{12, 9, F::Off}, {0x04, 0xFB, 0x20, 0xDF}, "RF~M~9~OFF~"},
        {{3, 4, F::Off}, {0x50, 0xAF, 0x38, 0xC7}, "RF~D~4~OFF~"},
        {{4, 5, F::On}, {0x80, 0x7F, 0x40, 0xBF}, "RF~E~5~ON~"},
        {{8, 14, F::On}, {0xE4, 0x1B, 0x50, 0xAF}, "RF~I~14~ON~"},
        {{6, 12, F::Off}, {0xA4, 0x5B, 0x38, 0xC7}, "RF~G~12~OFF~"},
        {{14, 7, F::On}, {0x20, 0xDF, 0x48, 0xB7}, "RF~O~7~ON~"},
        {{11, 0, F::Bright}, {0xD0, 0x2F, 0x88, 0x77}, "RF~L~BRIGHT~"},
        {{9, 0, F::Dim}, {0xF0, 0x0F, 0x98, 0x67}, "RF~J~DIM~"},
    };
    for (const Row& row : rows) {
        Bytes frame = {0x20};
        frame.insert(frame.end(), row.air.begin(), row.air.end());
        EXPECT_EQ(RfFrame(row.command), frame) << row.text;
        Received r = Decode(frame);
        EXPECT_EQ(r.text, row.text);
        ASSERT_TRUE(r.rf) << row.text;
        EXPECT_EQ(r.rf->standard, row.command) << row.text;
    }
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
