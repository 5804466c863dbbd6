#include "core/modules/module_kinds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace domira {
namespace {

TEST(ModuleKinds, EveryWordReadsBackAndLightIsALamp) {
    for (const ModuleKind& kind : ModuleKinds().subspan(1))
        EXPECT_EQ(ParseTypeWord(kind.word), kind.type) << kind.word;
    EXPECT_EQ(ParseTypeWord("Light"), ModuleType::Lamp);
    EXPECT_EQ(ParseTypeWord("LAMP2WAY"), ModuleType::Lamp2Way);
    for (const char* word : {"unknown", "", "lamps", "dimmer"})
        EXPECT_EQ(ParseTypeWord(word), std::nullopt) << word;
}

// The help page tells users which type to write for their module: every kind is there, with the
// modules it fits.
TEST(ModuleKinds, TheHelpPageListsEachKindWithTheModulesItFits) {
    std::ifstream in(DOMIRA_HELP_PAGE);
    ASSERT_TRUE(in) << DOMIRA_HELP_PAGE;
    const std::string page(std::istreambuf_iterator<char>(in), {});
    for (const ModuleKind& kind : ModuleKinds().subspan(1)) {
        const std::string row =
            "<tr><td><b>" + std::string(kind.word) + "</b></td><td>" + std::string(kind.fits);
        EXPECT_NE(page.find(row), std::string::npos) << row;
    }
}

} // namespace
} // namespace domira
