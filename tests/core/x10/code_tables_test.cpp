#include "core/x10/code_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace domira {
namespace {

class CodeTables : public ::testing::Test {
protected:
    void SetUp() override { FillHouseCodeTable(table); }
    HouseCodeTableT table{};
};

TEST_F(CodeTables, HouseEntries) {
    const HouseCodeTableT expected = {96,  224, 32, 160, 16, 144, 80, 208,
                                      112, 240, 48, 176, 0,  128, 64, 192};
    EXPECT_EQ(table, expected);
}

// Decoding a table entry's code must give back its letter and unit number, for all sixteen.
TEST_F(CodeTables, DecodersInvertTheTable) {
    for (int i = 0; i < 16; ++i) {
        const int code = X10UnitCode(table, i);
        std::string letter = HouseLetter(code), unit = UnitNumberText(code);
        EXPECT_EQ(letter, std::string(1, static_cast<char>('A' + i))) << i;
        EXPECT_EQ(unit, std::to_string(i + 1)) << i;
    }
}

TEST_F(CodeTables, AddressBytes) {
    EXPECT_EQ(X10UnitCode(table, 15), 12);
    EXPECT_EQ(CM11AAddressByte(table, 0, 0), 0x66);
    EXPECT_EQ(CM11AAddressByte(table, 15, 15), 0xCC);
}

enum class Decoder { House, Unit, Function };

struct DecodeCase {
    Decoder decoder;
    int code;
    std::string expected;
};

std::string DecodeWith(Decoder decoder, int code) {
    switch (decoder) {
    case Decoder::House:
        return HouseLetter(code);
    case Decoder::Unit:
        return UnitNumberText(code);
    case Decoder::Function:
        return FunctionName(code);
    }
    return "unchanged";
}

TEST(Decoders, KnownAndOutOfRangeCodes) {
    const DecodeCase cases[] = {
        {Decoder::House, 6, "A"},
        {Decoder::House, 0, "M"},
        {Decoder::House, 15, "J"},
        {Decoder::House, 16, "?"},
        {Decoder::House, -1, "?"},
        {Decoder::House, 96, "?"},
        {Decoder::Unit, 12, "16"},
        {Decoder::Unit, 6, "1"},
        {Decoder::Unit, 0, "13"},
        {Decoder::Unit, 16, "?"},
        {Decoder::Unit, -1, "?"},
        {Decoder::Function, 0, "ALL Units OFF"},
        {Decoder::Function, 5, "BRIGHT"},
        {Decoder::Function, 6, "ALL Lights OFF"},
        {Decoder::Function, 10, "Pre-set DIM(1)"},
        {Decoder::Function, 12, "Extended Data Transfer"},
        {Decoder::Function, 15, "Status Request"},
        {Decoder::Function, 16, "?"},
        {Decoder::Function, -1, "?"},
        {Decoder::Function, -32768, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeWith(c.decoder, c.code), c.expected)
            << static_cast<int>(c.decoder) << " " << c.code;
}

TEST(CP290ReportName, DiffersFromTheSendingTableAndEndsAtSeven) {
    const struct {
        int code;
        std::string expected;
    } cases[] = {
        {0, "ALL Units OFF"},
        {3, "(Fade) OFF"},
        {4, "DIM"},
        {5, "X-Light ON"},
        {6, "ALL Lights OFF"},
        {7, "ALL Lights OFF"},
        {8, ""},
        {15, ""},
        {-1, ""},
        {16, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CP290ReportName(c.code), c.expected) << c.code;
}

TEST(CP290FunctionByte, LevelInTheHighBits) {
    const struct {
        int cmd, level, expected;
    } cases[] = {
        {5, 0, 0xF5},  {5, 15, 0x05}, {5, -1, 0xF5}, {6, 3, 0x36}, {6, -1, 0x06},
        {7, 15, 0xF7}, {7, -1, 0x07}, {2, -1, 0x02}, {4, 9, 0x04}, {0, 5, 0x00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CP290FunctionByte(c.cmd, c.level), c.expected) << c.cmd << "/" << c.level;
}

TEST(CM11AFunctionHeader, AmountInBitsSevenToThree) {
    EXPECT_EQ(CM11AFunctionHeader(-1), 0x06);
    EXPECT_EQ(CM11AFunctionHeader(0), 0x06);
    EXPECT_EQ(CM11AFunctionHeader(1), 0x0E);
    EXPECT_EQ(CM11AFunctionHeader(22), 182);
}

TEST(BrightnessSteps, RoundsToNearest) {
    const struct {
        int byte, steps;
    } cases[] = {{210, 22}, {105, 11}, {5, 1}, {4, 0}, {0, 0}, {14, 1}, {15, 2}, {200, 21}};
    for (const auto& c : cases)
        EXPECT_EQ(BrightnessSteps(c.byte), c.steps) << c.byte;
}

} // namespace
} // namespace domira
