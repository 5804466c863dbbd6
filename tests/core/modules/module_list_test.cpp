#include "core/modules/module_list.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace domira {
namespace {

std::string Describe(const ModuleDefinition& d) {
    return AddressText(d.house, d.unit) + "=" + std::string(TypeWord(d.type)) + "," + d.name;
}

TEST(ModuleList, ReadsGoodLinesAndLeavesOutBadOnesOneByOne) {
    test::TempFolder folder;
    const std::string path = folder.file("Domira.INI");
    test::WriteFile(path, "[Domira]\nA2=light,not a module\n"
                          "[Modules]\n"
                          "A1=light,Hall lamp\n"
                          "; B1=light,a comment\n"
                          "a3 = Appliance , Heater, left \n"
                          "B16=remote,Door\n"
                          "C1=lamp,Kitchen\n"
                          "Q1=light,Nowhere\n"
                          "A0=light,Nowhere\n"
                          "C2=light\n"
                          "C3=light,  \n"
                          "C4=,Nameless type\n"
                          "A1=appliance,Hall again\n"
                          "C5=unknown,Not a type one may give\n"
                          "[Ports]\nCOM1=/dev/null\n");
    ProfileFile ini(path);
    std::vector<std::string> problems;
    auto modules = ReadModuleList(ini, [&](const std::string& p) { problems.push_back(p); });
    std::vector<std::string> read;
    for (const auto& m : modules)
        read.push_back(Describe(m));
    // "light" is the word of before for a lamp; a module with no name is called by its address.
    EXPECT_EQ(read, (std::vector<std::string>{"A1=lamp,Hall lamp", "A3=appliance,Heater, left",
                                              "B16=remote,Door", "C1=lamp,Kitchen", "C2=lamp,C2",
                                              "C3=lamp,C3"}));
    const std::string kinds = "unknown type (lamp, wallswitch, lamp2way, socket, appliance, "
                              "remote, motion, door or securityremote); line ignored";
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "[Modules] Q1=light,Nowhere: not an address A1 to P16; line ignored",
                            "[Modules] A0=light,Nowhere: not an address A1 to P16; line ignored",
                            "[Modules] C4=,Nameless type: " + kinds,
                            "[Modules] A1: listed more than once; only the first is read",
                            "[Modules] C5=unknown,Not a type one may give: " + kinds}));
}

// A motion sensor's quiet time follows its name and is not part of it; a number after another
// kind's name is its name's.
TEST(ModuleList, AMotionSensorsQuietTimeIsNotPartOfItsName) {
    struct Case {
        const char* line;
        std::string name;
        int quietSeconds;
    } cases[] = {
        {"A8=motion,Garage motion,30", "Garage motion", 30},
        {"A8=motion, Garage motion , 30 ", "Garage motion", 30},
        {"A8=motion,30", "A8", 30},
        {"A8=motion,Garage motion", "Garage motion", 0},
        {"A8=motion,Garage, upstairs", "Garage, upstairs", 0},
        {"A8=motion,Garage 2", "Garage 2", 0},
        {"A8=motion,Garage,86400", "Garage", 86400},
        {"A8=lamp,Room,30", "Room,30", 0},
        {"A8=motion,Garage,0", "", -1}, // left out
        {"A8=motion,Garage,86401", "", -1},
        {"A8=motion,Garage,99999999999", "", -1},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        test::WriteFile(folder.file("Domira.INI"), std::string("[Modules]\n") + c.line + "\n");
        std::vector<std::string> problems;
        auto modules = ReadModuleList(ProfileFile(folder.file("Domira.INI")),
                                      [&](const std::string& p) { problems.push_back(p); });
        if (c.quietSeconds < 0) {
            EXPECT_TRUE(modules.empty()) << c.line;
            ASSERT_EQ(problems.size(), 1u) << c.line;
            EXPECT_TRUE(
                problems[0].ends_with(": the quiet time is 1 to 86400 seconds; line ignored"))
                << problems[0];
            continue;
        }
        ASSERT_EQ(modules.size(), 1u) << c.line;
        EXPECT_EQ(modules[0].name, c.name) << c.line;
        EXPECT_EQ(modules[0].quietSeconds, c.quietSeconds) << c.line;
        EXPECT_TRUE(problems.empty()) << c.line;
    }
}

// A value is read up to 254 characters: a longer name is cut, and the log says so.
TEST(ModuleList, ANameCutAtTheValueLimitIsSaid) {
    const std::string value = "lamp," + std::string(300, 'n');
    ProfileFile ini("Domira.INI", "[Modules]\nA1=" + value + "\nA2=lamp," +
                                      std::string(ProfileFile::MaxValueLength - 5, 'k') + "\n");
    std::vector<std::string> problems;
    auto modules = ReadModuleList(ini, [&](const std::string& p) { problems.push_back(p); });
    ASSERT_EQ(modules.size(), 2u);
    const std::string kept(ProfileFile::MaxValueLength - 5, 'n');
    EXPECT_EQ(modules[0].name, kept);
    EXPECT_EQ(problems, (std::vector<std::string>{"[Modules] A1: longer than 254 characters; the "
                                                  "name is cut to \"" +
                                                  kept + "\""}));
}

// A name (in any letter case) given to more than one module: one warning naming every address.
TEST(ModuleList, ANameGivenTwiceIsSaidOnceWithEveryAddress) {
    std::vector<std::string> problems;
    TellSharedNames({{"A1", "Hall lamp"},
                     {"A2", "Kitchen"},
                     {"B1", "hall LAMP"},
                     {"D1", "Porch"},
                     {"C3", "Hall lamp"},
                     {"S3F", "porch"},
                     {"D3", "Porch light"}},
                    [&](const std::string& p) { problems.push_back(p); });
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "[Modules] A1, B1 and C3 are all named \"Hall lamp\"; a command by "
                            "that name is refused: use the address",
                            "[Modules] D1 and S3F are both named \"Porch\"; a command by that "
                            "name is refused: use the address"}));
}

TEST(ModuleList, NoSectionNoModules) {
    test::TempFolder folder;
    ProfileFile ini(folder.file("Domira.INI"));
    int problems = 0;
    EXPECT_TRUE(ReadModuleList(ini, [&](const std::string&) { ++problems; }).empty());
    EXPECT_EQ(problems, 0);
}

} // namespace
} // namespace domira
