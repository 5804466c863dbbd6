#include "core/x10/numeric.h"
#include "core/x10/text_case.h"

#include "platform/run_error.h"

#include <gtest/gtest.h>

#include <string>

namespace domira {
namespace {

struct ValueCase {
    std::string text;
    double expected;
};

TEST(NumericValue, TakesTheNumberAtTheStart) {
    const ValueCase cases[] = {
        {"16", 16.0}, {" 3", 3.0},  {"   7x", 7.0}, {"2.5", 2.5}, {"-4", -4.0},
        {"", 0.0},    {"abc", 0.0}, {".", 0.0},     {"-", 0.0},   {" ", 0.0},
        {"1e9", 1e9}, {"1e", 1.0},  {"x12", 0.0},   {".5", 0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NumericValue(c.text), c.expected) << '"' << c.text << '"';
}

TEST(RoundTo16, HalvesGoToTheEvenNeighbour) {
    const struct {
        double value;
        int expected;
    } cases[] = {
        {2.5, 2},         {3.5, 4},           {1.5, 2},           {0.5, 0},
        {-0.5, 0},        {-2.5, -2},         {2.4999, 2},        {2.5001, 3},
        {32767.4, 32767}, {-32768.0, -32768}, {-32768.5, -32768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTo16(c.value), c.expected) << c.value;
}

TEST(RoundTo16, OutsideSixteenBitsIsAnOverflow) {
    for (double value : {32767.5, 32768.0, -32769.0, -32768.6, 1e9, 1e300}) {
        try {
            RoundTo16(value);
            ADD_FAILURE() << value << " did not throw";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), errnum::Overflow) << value;
        }
    }
}

TEST(RoundedValue16, OverflowsOnAHugeText) {
    EXPECT_THROW(RoundedValue16("1e9"), RunError);
    EXPECT_EQ(RoundedValue16("  2.5"), 2);
    EXPECT_EQ(RoundedValue16("none"), 0);
}

// The yes-or-no words of [MQTT] and [Web]; a word it does not know is no answer, so the section
// can say the value is not valid.
TEST(ParseYesNo, KnowsFourWordsEachWayInAnyCase) {
    const struct {
        const char* text;
        std::optional<bool> yes;
    } cases[] = {
        {"True", true},       {"yes", true},           {"ON", true},          {"1", true},
        {"false", false},     {"No", false},           {"off", false},        {"0", false},
        {"", std::nullopt},   {"maybe", std::nullopt}, {"tru", std::nullopt}, {"1 ", std::nullopt},
        {"10", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseYesNo(c.text), c.yes) << '"' << c.text << '"';
}

} // namespace
} // namespace domira
