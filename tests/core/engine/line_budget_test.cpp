#include "core/engine/line_budget.h"
#include "platform/fake/fake_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace domira::test {
namespace {

// A flood of junk costs a few lines and one count per window; a quiet spell starts afresh.
TEST(LineBudget, AFloodIsAFewLinesAndOneCountPerWindow) {
    fake::FakeWorld world;
    std::vector<std::string> written;
    LineBudget budget(world, 3, 10000,
                      "MQTT: ", [&written](const std::string& line) { written.push_back(line); });
    for (int i = 0; i < 1000; ++i)
        budget.write("junk " + std::to_string(i));
    EXPECT_EQ(written, (std::vector<std::string>{"junk 0", "junk 1", "junk 2"}));
    world.advance(10000);
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written.back(), "MQTT: 997 more like these in the last 10 s not logged");
    world.advance(60000); // a window without junk says nothing
    EXPECT_EQ(written.size(), 4u);
    budget.write("later");
    EXPECT_EQ(written.back(), "later");
}

} // namespace
} // namespace domira::test
