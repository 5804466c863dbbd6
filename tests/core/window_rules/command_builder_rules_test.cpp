#include "core/window_rules/command_builder_rules.h"

#include "core/settings/state.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace domira {
namespace {

struct ComposeCase {
    int option;
    int interfaceType;
    const char* desc;
    const char* house;
    const char* unit;
    int slider;
    const char* line;
};

void PrintTo(const ComposeCase& c, std::ostream* os) {
    *os << c.line;
}

class Compose : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(Compose, GivesTheStoredLine) {
    const ComposeCase& c = GetParam();
    EXPECT_EQ(ComposeLine(c.desc, c.house, c.unit, c.option, c.interfaceType, c.slider), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    EveryOptionAndKind, Compose,
    ::testing::Values(
        ComposeCase{OptOn, CP290, "", "A", " 1", 0, "~A~ 1~ON"},
        ComposeCase{OptOff, CM11A, "Hall", "B", " 3", 9, "Hall~B~ 3~OFF"},
        ComposeCase{OptDim, CP290, "Hall", "B", " 3", 15, "Hall~B~ 3~DIM~16"},
        ComposeCase{OptDim, CM11A, "", "A", " 1", 22, "~A~ 1~DIM~23"},
        ComposeCase{OptDim, CP10A, "x", "P", " 16", 0, "x~P~ 16~DIM~1"},
        ComposeCase{OptBrighten, CM11A, "Up", "C", " 12", 4, "Up~C~ 12~BRIGHTEN~5"},
        ComposeCase{OptStatusRequest, CP10A, "", "D", " 2", 3, "~D~ 2~Status Request"},
        ComposeCase{OptFadeOff, CP290, "", "E", " 5", 7, "~E~ 5~Fade OFF"},
        ComposeCase{OptXLightOn, CP290, "Porch", "F", " 6", 7, "Porch~F~ 6~X-Light ON~8"},
        // The "all" functions leave the unit out, whatever the unit label shows.
        ComposeCase{OptUnitsOff, CP290, "", "C", " 4", 2, "~C~~All Units OFF"},
        ComposeCase{OptLightsOn, CM11A, "", "C", " 4", 2, "~C~~All Lights ON"},
        ComposeCase{OptLightsOff, CP290, "", "C", " 4", 4, "~C~~All Lights OFF~5"},
        ComposeCase{OptLightsOff, CM11A, "", "C", " 4", 4, "~C~~All Lights OFF"},
        ComposeCase{OptLightsOff, CP10A, "", "C", " 4", 4, "~C~~All Lights OFF"},
        // The unit label before its first change has no blank; the line takes it as it is.
        ComposeCase{OptOn, CP290, "", "P", "16", 0, "~P~16~ON"}));

struct LabelCase {
    int interfaceType;
    int option;
    int slider;
    const char* text;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << "kind " << c.interfaceType << " option " << c.option << " at " << c.slider;
}

class Brightness : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Brightness, LabelFollowsOptionAndKind) {
    const LabelCase& c = GetParam();
    EXPECT_EQ(BrightnessLabelText(c.interfaceType, c.option, c.slider), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Brightness,
                         ::testing::Values(LabelCase{CP290, OptDim, 0, "1 = 0.0 %"},
                                           LabelCase{CP290, OptDim, 7, "8 = 46.7 %"},
                                           LabelCase{CP290, OptDim, 15, "16 = 100.0 %"},
                                           LabelCase{CP290, OptXLightOn, 3, "4 Relative Step(s)"},
                                           LabelCase{CP290, OptLightsOff, 0, "1 Relative Step(s)"},
                                           LabelCase{CM11A, OptDim, 22, "23 Relative Step(s)"},
                                           LabelCase{CP10A, OptBrighten, 0, "1 Relative Step(s)"},
                                           LabelCase{CM11A, OptLightsOff, 5, ""},
                                           LabelCase{CP290, OptBrighten, 5, ""},
                                           LabelCase{CM11A, OptXLightOn, 5, ""},
                                           LabelCase{CP290, OptOn, 5, ""},
                                           LabelCase{int{7}, OptDim, 5, ""}));

TEST(BuilderRules, OptionsAndLevelsPerKind) {
    for (int kind : {CP290, CM11A, CP10A}) {
        const bool cp290 = kind == CP290;
        EXPECT_EQ(OptionAvailable(OptXLightOn, kind), cp290);
        EXPECT_EQ(OptionAvailable(OptFadeOff, kind), cp290);
        EXPECT_EQ(OptionAvailable(OptBrighten, kind), !cp290);
        EXPECT_EQ(OptionAvailable(OptStatusRequest, kind), !cp290);
        for (int o : {OptOn, OptOff, OptDim, OptUnitsOff, OptLightsOn, OptLightsOff})
            EXPECT_TRUE(OptionAvailable(o, kind)) << o;
        EXPECT_TRUE(IsLevelOption(OptDim, kind));
        EXPECT_EQ(IsLevelOption(OptLightsOff, kind), cp290);
        EXPECT_EQ(IsLevelOption(OptXLightOn, kind), cp290);
        EXPECT_EQ(IsLevelOption(OptBrighten, kind), !cp290);
        EXPECT_FALSE(IsLevelOption(OptOn, kind));
        EXPECT_EQ(BrightnessMaximum(kind), cp290 ? 15 : 22);
    }
}

// What the builder offers follows what the model can send: over the air only a unit's ON and
// OFF and a house's DIM and BRIGHT; a status request only where the power line carries both ways.
TEST(BuilderRules, OptionsFollowWhatTheModelSends) {
    struct Row {
        int kind;
        std::vector<int> offered;
    };
    const std::vector<int> rf = {OptOn, OptOff, OptDim, OptBrighten};
    const std::vector<int> cm11a = {OptUnitsOff, OptLightsOn,  OptOn,       OptOff,
                                    OptDim,      OptLightsOff, OptBrighten, OptStatusRequest};
    for (const Row& r : {Row{CM15A, cm11a}, Row{CM19A, rf}, Row{CM17A, rf}}) {
        std::vector<int> offered;
        for (int o = 0; o < BuilderOptionCount; ++o)
            if (OptionAvailable(o, r.kind))
                offered.push_back(o);
        EXPECT_EQ(offered, r.offered) << r.kind;
    }
}

TEST(BuilderRules, ScrollBarLabels) {
    EXPECT_EQ(HouseLabelText(0), "P");
    EXPECT_EQ(HouseLabelText(15), "A");
    EXPECT_EQ(UnitLabelText(0), " 16");
    EXPECT_EQ(UnitLabelText(15), " 1");
}

TEST(BuilderRules, DescriptionFilter) {
    EXPECT_EQ(FilterDescription("a~b=c"), "a,b-c");
    EXPECT_EQ(FilterDescription("~~=="), ",,--");
    EXPECT_EQ(FilterDescription("Hall light"), "Hall light");
}

TEST(BuilderRules, LimitNoticeAtExactly64Once) {
    EXPECT_FALSE(LimitNoticeDue(63, false));
    EXPECT_TRUE(LimitNoticeDue(64, false));
    EXPECT_FALSE(LimitNoticeDue(64, true));
    EXPECT_FALSE(LimitNoticeDue(65, false));
}

struct LoadCase {
    const char* line;
    int interfaceType;
    bool valid;
    int house, unit, option, slider; // -1: not set
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.line << " kind " << c.interfaceType;
}

class Load : public ::testing::TestWithParam<LoadCase> {};

int OrUnset(const std::optional<int>& v) {
    return v.value_or(-1);
}

TEST_P(Load, FillsTheStepsThatSucceed) {
    const LoadCase& c = GetParam();
    const LoadedLine l = LoadLine(c.line, c.interfaceType, BrightnessMaximum(c.interfaceType));
    EXPECT_EQ(l.valid, c.valid);
    EXPECT_EQ(OrUnset(l.house), c.house);
    EXPECT_EQ(OrUnset(l.unit), c.unit);
    EXPECT_EQ(OrUnset(l.option), c.option);
    EXPECT_EQ(OrUnset(l.slider), c.slider);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Load,
    ::testing::Values(LoadCase{"Hall~B~ 3~DIM~8", CP290, true, 14, 13, OptDim, 7},
                      LoadCase{"~A~ 16~ON", CP290, true, 15, 0, OptOn, 0},
                      LoadCase{"~P~1~on", CM11A, true, 0, 15, OptOn, 0},
                      LoadCase{"~C~~All Units OFF", CP290, true, 13, 15, OptUnitsOff, 0},
                      LoadCase{"~C~~all lights off~5", CP290, true, 13, 15, OptLightsOff, 4},
                      LoadCase{"~C~~All Lights OFF~5", CM11A, true, 13, 15, OptLightsOff, 0},
                      LoadCase{"~D~ 2~BRIGHTEN~23", CP10A, true, 12, 14, OptBrighten, 22},
                      LoadCase{"~D~ 2~X-Light ON~4", CP290, true, 12, 14, OptXLightOn, 3},
                      // A hand-edited level outside the slider shows at its nearest end.
                      LoadCase{"~D~ 2~DIM~40", CP290, true, 12, 14, OptDim, 15},
                      LoadCase{"~D~ 2~DIM~99999999", CM11A, true, 12, 14, OptDim, 22},
                      LoadCase{"~D~ 2~DIM", CP290, true, 12, 14, OptDim, 0},
                      // An unknown function keeps the option selected before.
                      LoadCase{"~E~ 5~JUMP~3", CP290, true, 11, 11, -1, 0},
                      LoadCase{"~AB~ 5~ON", CP290, true, 15, 11, OptOn, 0},
                      LoadCase{"x~Q~ 1~ON", CP290, false, -1, -1, -1, -1},
                      LoadCase{"x~a~ 1~ON", CP290, false, -1, -1, -1, -1},
                      LoadCase{"x~~ 1~ON", CP290, false, -1, -1, -1, -1},
                      LoadCase{"x~A~ 0~ON", CP290, false, 15, -1, -1, -1},
                      LoadCase{"x~A~ 17~ON", CP290, false, 15, -1, -1, -1},
                      LoadCase{"x~A~ON~ON", CP290, false, 15, -1, -1, -1},
                      LoadCase{"x~A~ 1e9~ON", CP290, false, 15, -1, -1, -1},
                      LoadCase{"Your Command Here", CP290, false, -1, -1, -1, -1}));

TEST(BuilderRules, LoadKeepsTheDescriptionOfAFailedLine) {
    EXPECT_EQ(LoadLine("Your Command Here", CP290, 15).desc, "Your Command Here");
    EXPECT_EQ(LoadLine("Lamp~A~ 17~ON", CP290, 15).desc, "Lamp");
}

} // namespace
} // namespace domira
