// The simulator's pieces that need no process: upload building, faults, module semantics.

#include <gtest/gtest.h>

#include <ostream>

#include "tools/x10sim/cm17a_sim.h"
#include "tools/x10sim/eeprom.h"
#include "tools/x10sim/faults.h"
#include "tools/x10sim/modules.h"
#include "tools/x10sim/upload.h"

namespace domira::x10sim {
namespace {

struct UploadCase {
    std::vector<std::string> tokens;
    Bytes expected; // empty: the tokens are refused
};

void PrintTo(const UploadCase& c, std::ostream* os) {
    *os << "heard";
    for (const auto& t : c.tokens)
        *os << " " << t;
}

class BuildUpload : public ::testing::TestWithParam<UploadCase> {};

TEST_P(BuildUpload, SizeMaskData) {
    const UploadCase& c = GetParam();
    Bytes upload;
    std::string error = buildUpload(c.tokens, upload);
    if (c.expected.empty()) {
        EXPECT_FALSE(error.empty());
    } else {
        EXPECT_EQ(error, "");
        EXPECT_EQ(upload, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SimParts, BuildUpload,
    ::testing::Values(UploadCase{{"A1", "A:ON"}, {0x03, 0x02, 0x66, 0x62}},
                      UploadCase{{"a1", "a:on"}, {0x03, 0x02, 0x66, 0x62}},
                      UploadCase{{"P16"}, {0x02, 0x00, 0xCC}},
                      UploadCase{{"M13", "M:AUOFF"}, {0x03, 0x02, 0x00, 0x00}},
                      UploadCase{{"A1", "A:DIM:105"}, {0x04, 0x06, 0x66, 0x64, 0x69}},
                      UploadCase{{"B:BRIGHT:210"}, {0x03, 0x03, 0xE5, 0xD2}},
                      UploadCase{{"A:EXT:5:49"}, {0x04, 0x07, 0x67, 0x05, 0x31}},
                      UploadCase{{"A:EXT:0x05:0xff"}, {0x04, 0x07, 0x67, 0x05, 0xFF}},
                      UploadCase{{"A:STATUSREQ"}, {0x02, 0x01, 0x6F}},
                      UploadCase{{"A:15"}, {0x02, 0x01, 0x6F}},
                      UploadCase{{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A:ON"},
                                 {0x09, 0x80, 0x66, 0x6E, 0x62, 0x6A, 0x61, 0x69, 0x65, 0x62}},
                      UploadCase{{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A:DIM:1"}, {}},
                      UploadCase{{}, {}}, UploadCase{{"A17"}, {}}, UploadCase{{"Q1"}, {}},
                      UploadCase{{"A:DIM"}, {}}, UploadCase{{"A:DIM:211"}, {}},
                      UploadCase{{"A:ON:1"}, {}}, UploadCase{{"A:EXT:5"}, {}},
                      UploadCase{{"A:EXT:5:256"}, {}}, UploadCase{{"A:SHINE"}, {}}));

struct FaultCase {
    std::vector<std::string> words;
    std::string described; // empty: refused
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << "fault";
    for (const auto& w : c.words)
        *os << " " << w;
}

class ParseFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ParseFaults, ReplacesTheSet) {
    const FaultCase& c = GetParam();
    Faults faults;
    faults.echo = true;
    std::string error = parseFaults(c.words, faults);
    if (c.described.empty()) {
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(faults.describe(), "echo") << "a refused command leaves the faults alone";
    } else {
        EXPECT_EQ(error, "");
        EXPECT_EQ(faults.describe(), c.described);
    }
}

INSTANTIATE_TEST_SUITE_P(SimParts, ParseFaults,
                         ::testing::Values(FaultCase{{"none"}, "none"},
                                           FaultCase{{"silent"}, "silent"},
                                           FaultCase{{"LATE", "2.5"}, "late 2.5"},
                                           FaultCase{{"badsum", "late", "1"}, "late 1 badsum"},
                                           FaultCase{{"short", "status0"}, "short status0"},
                                           FaultCase{{"late"}, ""}, FaultCase{{"late", "-1"}, ""},
                                           FaultCase{{"late", "soon"}, ""}, FaultCase{{}, ""},
                                           FaultCase{{"flaky"}, ""}));

class Modules : public ::testing::Test {
protected:
    MemoryLog log;
    ModuleBank bank{log};
    static constexpr int kA = 0;
    static constexpr int kB = 1;
};

TEST_F(Modules, FunctionReachesEveryAddressedUnitOfItsHouse) {
    bank.address(kA, 1);
    bank.address(kA, 2);
    bank.address(kB, 5);
    bank.x10Function(kA, On, 0);
    EXPECT_TRUE(bank.module(kA, 1).on);
    EXPECT_TRUE(bank.module(kA, 2).on);
    EXPECT_FALSE(bank.module(kB, 5).on) << "another house keeps its own selection";
    bank.address(kA, 3);
    bank.x10Function(kA, On, 0);
    EXPECT_TRUE(bank.module(kA, 3).on);
    bank.address(kA, 1);
    bank.x10Function(kA, Off, 0);
    EXPECT_FALSE(bank.module(kA, 1).on) << "the address after a function starts a new selection";
    EXPECT_TRUE(bank.module(kA, 3).on);
}

TEST_F(Modules, DimAndBrightStayWithinTheSteps) {
    bank.address(kA, 1);
    bank.x10Function(kA, Dim, 4);
    EXPECT_EQ(bank.module(kA, 1).level, kFullLevel - 4) << "an off lamp comes on and dims";
    bank.x10Function(kA, Dim, 22);
    EXPECT_EQ(bank.module(kA, 1).level, 0);
    EXPECT_TRUE(bank.module(kA, 1).on);
    bank.x10Function(kA, Bright, 30);
    EXPECT_EQ(bank.module(kA, 1).level, kFullLevel);
    EXPECT_EQ(log.lines.back(), "module A1 BRIGHT 30 level 22");
}

TEST_F(Modules, HouseFunctionsIgnoreTheSelection) {
    bank.x10Function(kB, AllLightsOn, 0);
    EXPECT_TRUE(bank.module(kB, 16).on);
    bank.address(kB, 3);
    bank.x10Function(kB, AllUnitsOff, 0);
    EXPECT_FALSE(bank.module(kB, 16).on);
    EXPECT_EQ(log.lines.back(), "module B AUOFF");
}

TEST_F(Modules, Cp290DimsToAnAbsoluteLevel) {
    bank.cp290Direct(kA, {1, 9}, 5, 0);
    EXPECT_EQ(bank.module(kA, 1).level, kFullLevel) << "0 in the high bits is the brightest";
    EXPECT_EQ(bank.module(kA, 9).level, kFullLevel);
    bank.cp290Direct(kA, {1}, 5, 15);
    EXPECT_EQ(bank.module(kA, 1).level, 0);
    EXPECT_EQ(log.lines.back(), "module A1 DIM 0 level 0");
}

// Each kind as its maker's sheet has it, step by step: what the module's level is after each
// command (-1: off).
TEST_F(Modules, EachKindDoesWhatItsModuleDoes) {
    struct Step {
        int code;
        int amount;
    };
    const std::vector<Step> steps = {{On, 0},  {Dim, 6},          {On, 0},          {Off, 0},
                                     {On, 0},  {AllLightsOff, 0}, {AllLightsOn, 0}, {Off, 0},
                                     {Dim, 2}, {AllUnitsOff, 0},  {Bright, 3}};
    struct Case {
        const char* kind;
        std::vector<int> levels;
    };
    const std::vector<Case> cases = {
        // ON while dimmed keeps the level; from off it is full; All Lights Off is not for it.
        {"lamp", {22, 16, 16, -1, 22, 22, 22, -1, 20, -1, 22}},
        {"wallswitch", {22, 16, 16, -1, 22, -1, 22, -1, 20, -1, 22}},
        // Back at its last level from off, by ON, All Lights On or a dim.
        {"lamp2way", {22, 16, 16, -1, 16, -1, 16, -1, 14, -1, 17}},
        {"socket", {22, 22, 22, -1, 22, -1, 22, -1, -1, -1, -1}},
        {"appliance", {22, 22, 22, -1, 22, 22, 22, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        MemoryLog caseLog;
        ModuleBank modules{caseLog};
        KindSetting k;
        ASSERT_EQ(parseKindSetting("A1", c.kind, k), "");
        modules.setKind(k);
        std::vector<int> levels;
        for (const Step& s : steps) {
            if (s.code != AllLightsOff && s.code != AllLightsOn && s.code != AllUnitsOff)
                modules.address(kA, 1);
            modules.x10Function(kA, s.code, s.amount);
            const auto& m = modules.module(kA, 1);
            levels.push_back(m.on ? m.level : -1);
        }
        EXPECT_EQ(levels, c.levels) << c.kind;
    }
    KindSetting k;
    EXPECT_NE(parseKindSetting("A1", "dimmer", k), "");
    EXPECT_NE(parseKindSetting("Q1", "lamp", k), "");
}

// The protocol document's worked example, its 48 bytes of EEPROM as its three blocks carry
// them.
const Bytes kExampleEeprom = {
    0x00, 0x0C, 0x3E, 0x00, 0x6D, 0x49, 0x00, 0x80, 0x00, 0x1D, 0x22, 0xFF, 0x6A, 0x80, 0x11, 0xFF,
    0xFF, 0x00, 0x01, 0x64, 0x00, 0x40, 0x0B, 0x0F, 0x01, 0x65, 0x00, 0x40, 0x80, 0x00, 0x01, 0x62,
    0x00, 0x04, 0x00, 0x01, 0x63, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(SimEeprom, ReadsTheWorkedExample) {
    Eeprom e;
    ASSERT_TRUE(e.write(0, kExampleEeprom));
    auto timers = e.timers();
    ASSERT_EQ(timers.size(), 1u);
    const EepromTimer& t = timers[0];
    EXPECT_EQ(t.dayMask, 0x3E);
    EXPECT_EQ(t.firstDay, 0);
    EXPECT_EQ(t.lastDay, 0x16D);
    EXPECT_EQ(t.startMinute, 8 * 60);
    EXPECT_EQ(t.stopMinute, 18 * 60);
    EXPECT_EQ(t.startMacro, 0x1D);
    EXPECT_EQ(t.stopMacro, 0x22);
    EXPECT_FALSE(t.startSecurity || t.stopSecurity);
    auto initiators = e.initiators();
    ASSERT_EQ(initiators.size(), 1u);
    EXPECT_EQ(addressText(initiators[0].house, initiators[0].unit), "A4");
    EXPECT_EQ(initiators[0].macro, 0x11);

    auto dim = e.macroAt(0x11);
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->size, 6);
    ASSERT_EQ(dim->elements.size(), 1u);
    EXPECT_EQ(Eeprom::describe(dim->elements[0]), "A1 DIM 11");
    auto bright = e.macroAt(0x17);
    ASSERT_TRUE(bright);
    EXPECT_EQ(bright->delay, 15);
    EXPECT_EQ(Eeprom::describe(bright->elements[0]), "A1 BRIGHT 0 brighten first");
    EXPECT_EQ(Eeprom::describe(e.macroAt(0x1D)->elements[0]), "A3 ON");
    EXPECT_EQ(Eeprom::describe(e.macroAt(0x22)->elements[0]), "A3 OFF");
}

TEST(SimEeprom, EmptyAndOutOfRange) {
    Eeprom e;
    EXPECT_TRUE(e.timers().empty());
    EXPECT_TRUE(e.initiators().empty());
    EXPECT_EQ(e.describe(), std::vector<std::string>{"eeprom empty"});
    EXPECT_FALSE(e.write(1016, Bytes(16, 0)));
    EXPECT_TRUE(e.write(1008, Bytes(16, 0)));
    // The ninth bits of the days, a security start, pointers above 0xFF, a lone start.
    ASSERT_TRUE(e.write(2, {0x41, 0x2C, 0x04, 0xBB, 0xF7, 0xF7, 0xB9, 0x20, 0x30, 0xFF}));
    auto t = e.timers().at(0);
    EXPECT_EQ(t.firstDay, 300);
    EXPECT_EQ(t.lastDay, 260);
    EXPECT_EQ(t.startMinute, 22 * 60 + 119);
    EXPECT_TRUE(t.startSecurity);
    EXPECT_TRUE(t.stopSecurity);
    EXPECT_EQ(t.startMacro, 0x320);
    EXPECT_EQ(t.stopMacro, 0x130);
    EXPECT_FALSE(t.hasStop());
}

} // namespace
// The CM17A's lines as x10sim reads them: from standby (3), RTS alone (2) is a 1 bit and DTR
// alone (1) a 0 bit; 40 bits a frame; a change that skips standby breaks the frame.
TEST(Cm17aLines, DecodeFramesByTheLineRule) {
    auto settings = [](std::vector<std::uint8_t> frame) {
        std::vector<std::uint8_t> out;
        for (std::uint8_t byte : frame)
            for (int bit = 7; bit >= 0; --bit) {
                out.push_back((byte >> bit) & 1 ? 2 : 1);
                out.push_back(3);
            }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> lines;
        std::vector<std::string> said;
    };
    std::vector<std::uint8_t> c3Off = settings({0xD5, 0xAA, 0x40, 0x28, 0xAD});
    std::vector<std::uint8_t> skipped = {3, 2, 1, 3};
    skipped.insert(skipped.end(), c3Off.begin(), c3Off.end());
    std::vector<std::uint8_t> cut = {3};
    cut.insert(cut.end(), c3Off.begin(), c3Off.begin() + 20);
    cut.insert(cut.end(), {0, 3});
    cut.insert(cut.end(), c3Off.begin(), c3Off.end());
    const Case cases[] = {
        {"C3 OFF after a reset",
         [&] {
             std::vector<std::uint8_t> v = {0, 3};
             v.insert(v.end(), c3Off.begin(), c3Off.end());
             return v;
         }(),
         {"frame D5 AA 40 28 AD", "RF~C~3~OFF~"}},
        {"no header",
         [&] {
             std::vector<std::uint8_t> v = {3};
             auto f = settings({0x00, 0xAA, 0x40, 0x28, 0xAD});
             v.insert(v.end(), f.begin(), f.end());
             return v;
         }(),
         {"frame 00 AA 40 28 AD no D5 AA header"}},
        {"a bit that skips standby", skipped, {"fault", "frame D5 AA 40 28 AD", "RF~C~3~OFF~"}},
        {"a reset mid-frame", cut, {"fault", "frame D5 AA 40 28 AD", "RF~C~3~OFF~"}},
    };
    for (const Case& c : cases) {
        Cm17aLines lines;
        std::vector<std::string> said;
        lines.onFrame = [&](const Cm17aLines::Frame& f, const std::string& problem) {
            said.push_back("frame " + hexBytes(f) + (problem.empty() ? "" : " " + problem));
            if (problem.empty())
                said.push_back(describeRfCode(f[2], f[3]).value_or("?"));
        };
        lines.onFault = [&](const std::string&) { said.push_back("fault"); };
        for (std::uint8_t b : c.lines)
            lines.set(b);
        EXPECT_EQ(said, c.said) << c.name;
    }
    EXPECT_EQ(describeRfCode(0x60, 0x98), "RF~A~DIM~");
    EXPECT_EQ(describeRfCode(0x64, 0x00), "RF~A~9~ON~");
    EXPECT_EQ(describeRfCode(0x61, 0x00), std::nullopt);
}

} // namespace domira::x10sim
