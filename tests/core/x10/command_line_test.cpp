#include "core/x10/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace domira {
namespace {

struct SplitCase {
    std::string line;
    CommandFields expected;
};

TEST(SplitCommandLine, SplitsIntoFiveFields) {
    const SplitCase cases[] = {
        {"Hall~B~ 3~DIM~8", {"Hall", "B", " 3", "DIM", "8"}},
        {"~C~~All Units OFF", {"", "C", "", "All Units OFF", ""}},
        {"A1 ON", {"A1 ON", "", "", "", ""}},
        {"~A~1~ON~5~extra~more", {"", "A", "1", "ON", "5"}},
        {"", {"", "", "", "", ""}},
        {"~~~~", {"", "", "", "", ""}},
        {"~A~1~ON~", {"", "A", "1", "ON", ""}},
        {" d ~ A ~ 1 ~ ON ~ 2 ", {" d ", " A ", " 1 ", " ON ", " 2 "}},
    };
    for (const auto& c : cases) {
        std::optional<CommandFields> split = SplitCommandLine(c.line);
        ASSERT_TRUE(split) << c.line;
        const CommandFields& f = *split;
        EXPECT_EQ(f.desc, c.expected.desc) << c.line;
        EXPECT_EQ(f.house, c.expected.house) << c.line;
        EXPECT_EQ(f.unit, c.expected.unit) << c.line;
        EXPECT_EQ(f.cmd, c.expected.cmd) << c.line;
        EXPECT_EQ(f.level, c.expected.level) << c.line;
    }
}

TEST(SplitCommandLine, FillsTheStruct) {
    std::optional<CommandFields> f = SplitCommandLine("Hall~B~ 3~DIM~8");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->unit, " 3");
    EXPECT_EQ(f->level, "8");
}

} // namespace
} // namespace domira
