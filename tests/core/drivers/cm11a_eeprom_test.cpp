#include "core/drivers/cm11a/cm11a_eeprom.h"

#include "eeprom_example.h"

#include <gtest/gtest.h>

#include <vector>

namespace domira::cm11a {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The protocol document's worked example: one weekday timer from 08:00 (A3 on) to 18:00 (A3
// off) for the whole year, and A4 ON heard starting a dim of A1 followed, 15 minutes later, by
// a brighten of it.
using test::ExampleBlock1;
using test::ExampleBlock2;
using test::ExampleBlock3;

constexpr int HouseA = 0;
constexpr int Unit1 = 0, Unit3 = 2, Unit4 = 3;

Program ExampleProgram() {
    Program p;
    MacroElement dim{HouseA, 4, DeviceBit(Unit1), 11, false, {}};
    MacroElement bright{HouseA, 5, DeviceBit(Unit1), 0, true, {}};
    MacroElement on{HouseA, 2, DeviceBit(Unit3), 0, false, {}};
    MacroElement off{HouseA, 3, DeviceBit(Unit3), 0, false, {}};
    p.macros = {Macro{0, false, {dim}}, Macro{15, true, {bright}}, Macro{0, false, {on}},
                Macro{0, false, {off}}};
    Timer t;
    t.days = 0x3E; // Monday to Friday
    t.firstDay = 0;
    t.lastDay = 365;
    t.start = TimerEvent{8 * 60, false, 2};
    t.stop = TimerEvent{18 * 60, false, 3};
    p.timers = {t};
    p.initiators = {MacroInitiator{HouseA, Unit4, true, 0}};
    return p;
}

Bytes AsBytes(const std::array<std::uint8_t, BlockSize>& block) {
    return Bytes(block.begin(), block.end());
}

TEST(Cm11aEeprom, WorkedExampleByteForByte) {
    Image image = BuildImage(ExampleProgram());
    ASSERT_EQ(image.blocks(), 3);
    EXPECT_EQ(AsBytes(Block(image, 0)), ExampleBlock1);
    EXPECT_EQ(AsBytes(Block(image, 1)), ExampleBlock2);
    EXPECT_EQ(AsBytes(Block(image, 2)), ExampleBlock3);
    EXPECT_EQ(image.macroAddress, (std::vector<int>{0x11, 0x17, 0x1D, 0x22}));
    EXPECT_EQ(image.used, 0x27);
    EXPECT_TRUE(image.fits());
}

TEST(Cm11aEeprom, ChecksumIsTheSumOfAddressAndData) {
    Image image = BuildImage(ExampleProgram());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(BlockChecksum(Block(image, k)), test::ExampleChecksums[static_cast<size_t>(k)]);
}

// The fields that the example leaves at zero: the ninth bits of the days, the security bits,
// high pointer bits, a timer of one event and a macro kept apart from a delayed one after it.
TEST(Cm11aEeprom, TimerFieldsBeyondTheExample) {
    Program p;
    // Enough macros that the second one starts beyond address 0x100.
    MacroElement on{1, 2, DeviceBit(15), 0, false, {}};
    Macro filler{0, false, std::vector<MacroElement>(90, on)};
    p.macros = {filler, Macro{0, false, {on}}, Macro{30, false, {on}}};
    Timer t;
    t.days = 0x41; // Saturday and Sunday
    t.firstDay = 300;
    t.lastDay = 260;
    t.start = TimerEvent{23 * 60 + 59, true, 1};
    p.timers = {t};
    Image image = BuildImage(p);
    ASSERT_GT(image.macroAddress[1], 0x100);
    const int a = image.macroAddress[1];
    const Bytes timer(image.bytes.begin() + 2, image.bytes.begin() + 11);
    const Bytes want = {0x41,
                        300 & 0xFF,
                        260 & 0xFF,
                        0xBB, // 22:00 + 119 minutes, twice
                        0x80 | 119,
                        0x80 | 119,
                        static_cast<std::uint8_t>(0x80 | (a >> 8) << 4 | 0x08 | (a >> 8)),
                        static_cast<std::uint8_t>(a & 0xFF),
                        static_cast<std::uint8_t>(a & 0xFF)};
    EXPECT_EQ(timer, want);
    // B16's code is 12; the second macro is ended by 0x00 so the third, delayed, stays apart.
    const size_t second = static_cast<size_t>(a);
    EXPECT_EQ(Bytes(image.bytes.begin() + second, image.bytes.begin() + second + 6),
              (Bytes{0x00, 0x01, 0xE2, 0x10, 0x00, 0x00}));
    EXPECT_EQ(image.macroAddress[2], a + 6);
    EXPECT_EQ(image.bytes[static_cast<size_t>(a + 6)], 30);
}

TEST(Cm11aEeprom, AnImageTooBigIsStillMeasured) {
    Program p;
    MacroElement on{0, 2, DeviceBit(0), 0, false, {}};
    for (int i = 0; i < 200; ++i) {
        p.macros.push_back(Macro{0, false, {on}});
        p.timers.push_back(Timer{0x7F, 0, 365, TimerEvent{i, false, i}, std::nullopt});
    }
    Image image = BuildImage(p);
    EXPECT_FALSE(image.fits());
    EXPECT_EQ(image.used, 2 + 200 * 9 + 1 + 2 + 200 * 5);
}

TEST(Cm11aEeprom, ExtendedCodeElementCarriesItsThreeBytes) {
    Program p;
    MacroElement ext{0, 7, 0, 0, false, {0x03, 0x3F, 0x31}};
    p.macros = {Macro{0, false, {ext}}};
    Image image = BuildImage(p);
    const size_t at = static_cast<size_t>(image.macroAddress[0]);
    EXPECT_EQ(Bytes(image.bytes.begin() + at, image.bytes.begin() + at + 8),
              (Bytes{0x00, 0x01, 0x67, 0x00, 0x00, 0x03, 0x3F, 0x31}));
}

} // namespace
} // namespace domira::cm11a
