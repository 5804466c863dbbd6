#include "core/x10/command_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace domira {
namespace {

constexpr int CP290 = 0;
constexpr int CM11A = 1;
constexpr int CP10A = 2;
constexpr int OK = 0;
constexpr int BAD = -1;

struct ParseCase {
    std::string text;
    int interface;
    int rc;
    // Checked only when rc is 0.
    int house = 0, unit = 0, cmd = 0, level = 0;
};

const ParseCase kCases[] = {
    {"Lamp~A~1~ON", CP290, OK, 0, 0, 2, -1},
    {"Lamp~A~1~ON", CM11A, OK, 0, 0, 2, -1},
    {"Lamp~A~1~ON", CP10A, OK, 0, 0, 2, -1},
    {"~A~1~OFF", CP290, OK, 0, 0, 3, -1},
    // Level ranges differ per interface.
    {"~P~16~DIM~23", CM11A, OK, 15, 15, 4, 22},
    {"~P~16~DIM~23", CP290, BAD},
    {"~P~16~DIM~24", CM11A, BAD},
    {"~P~16~DIM~16", CP290, OK, 15, 15, 5, 15},
    {"~P~16~DIM~17", CP290, BAD},
    {"~A~1~DIM~1", CP290, OK, 0, 0, 5, 0},
    {"~A~1~DIM~0", CM11A, OK, 0, 0, 4, -1},
    {"~A~1~DIM~-1", CM11A, BAD},
    {"~A~1~DIM~1.5", CM11A, OK, 0, 0, 4, 0},
    {"~A~1~DIM~0.4", CM11A, OK, 0, 0, 4, -1},
    {"~A~1~DIM~abc", CM11A, OK, 0, 0, 4, -1},
    {"~A~1~BRIGHTEN~23", CM11A, OK, 0, 0, 5, 22},
    {"~A~1~BRIGHTEN~24", CP10A, BAD},
    // Whole-house functions, with and without a level.
    {"~B~~ALL LIGHTS OFF", CP290, OK, 1, -1, 7, -1},
    {"~B~~ALL LIGHTS OFF", CM11A, OK, 1, -1, 6, -1},
    {"~B~~ALL LIGHTS OFF~1", CP290, OK, 1, -1, 7, 0},
    {"~B~~All Lights OFF~16", CP290, OK, 1, -1, 7, 15},
    {"~B~~ALL LIGHTS OFF~17", CP290, BAD},
    {"~B~~ALL LIGHTS OFF~1", CM11A, BAD},
    {"~B~~ALLLIGHTSOFF", CM11A, OK, 1, -1, 6, -1},
    {"~B~~aloff", CP290, OK, 1, -1, 7, -1},
    {"~B~~alon", CM11A, OK, 1, -1, 1, -1},
    {"~B~~All Lights ON", CP290, OK, 1, -1, 1, -1},
    {"~B~~AllLightsOn", CP10A, OK, 1, -1, 1, -1},
    {"~B~~ALL LIGHTS ON~1", CP290, BAD},
    {"~C~~All Units OFF", CP290, OK, 2, -1, 0, -1},
    {"~C~~allunitsoff", CM11A, OK, 2, -1, 0, -1},
    {"~C~~AuOff", CP10A, OK, 2, -1, 0, -1},
    {"~A~1~ALL UNITS OFF", CM11A, OK, 0, 0, 0, -1},
    {"~A~1~ALL LIGHTS OFF~1", CM11A, BAD},
    // Functions that need a unit.
    {"~A~~ON", CM11A, BAD},
    {"~A~~DIM~5", CP290, BAD},
    {"~A~~STATUS REQUEST", CM11A, BAD},
    // A unit field of blanks is no missing unit: it reads as unit 0, which fails.
    {"~B~ ~ALL LIGHTS OFF", CM11A, BAD},
    {"~C~ ~All Units OFF", CP290, BAD},
    // House letter.
    {"~b~1~ON", CP290, BAD},
    {"~AB~1~ON", CM11A, OK, 0, 0, 2, -1},
    {"~Q~1~ON", CM11A, BAD},
    {"~@~1~ON", CM11A, BAD},
    {"~ A~1~ON", CM11A, BAD},
    {"~\xC1~1~ON", CM11A, BAD},
    {"A1 ON", CM11A, BAD},
    {"~~1~ON", CP290, BAD},
    // Unit number.
    {"~A~17~ON", CM11A, BAD},
    {"~A~0~ON", CM11A, BAD},
    {"~A~X~ON", CM11A, BAD},
    {"~A~-1~ON", CM11A, BAD},
    {"~A~0.4~ON", CM11A, BAD},
    {"~A~ 1~ON", CM11A, OK, 0, 0, 2, -1},
    {"~A~ 16~ON", CP290, OK, 0, 15, 2, -1},
    {"~A~1.5~ON", CM11A, OK, 0, 0, 2, -1},
    {"~A~2.5~ON", CM11A, OK, 0, 2, 2, -1},
    {"~A~16.4~ON", CM11A, OK, 0, 15, 2, -1},
    {"~A~16.5~ON", CM11A, BAD},
    // Numbers that do not fit in 16 bits.
    {"~A~1e9~ON", CM11A, BAD},
    {"~A~1~DIM~1e9", CM11A, BAD},
    {"~A~1~DIM~-40000", CP290, BAD},
    // Keywords per interface.
    {"~A~1~ON~5", CP290, BAD},
    {"~A~1~ON~5", CM11A, BAD},
    {"~A~1~OFF~2", CP10A, BAD},
    {"~A~1~BRIGHTEN", CP290, BAD},
    {"~A~1~BRIGHTEN", CM11A, OK, 0, 0, 5, -1},
    {"~A~1~STATUS REQUEST", CP290, BAD},
    {"~A~1~Status Request", CM11A, OK, 0, 0, 15, -1},
    {"~A~1~statusrequest", CP10A, OK, 0, 0, 15, -1},
    {"~A~1~FADE", CM11A, BAD},
    {"~A~1~FADE", CP10A, BAD},
    {"~A~1~FADE", CP290, OK, 0, 0, 4, -1},
    {"~A~1~Fade OFF", CP290, OK, 0, 0, 4, -1},
    {"~A~1~fadeoff", CP290, OK, 0, 0, 4, -1},
    {"~A~1~FADE~3", CP290, BAD},
    {"~A~1~XLIGHT", CM11A, BAD},
    {"~A~1~XLIGHT", CP290, OK, 0, 0, 6, -1},
    {"~A~1~X-Light ON~16", CP290, OK, 0, 0, 6, 15},
    {"~A~1~X-LIGHT ON", CP10A, BAD},
    {"~A~1~DIM~5", CP290, OK, 0, 0, 5, 4},
    {"~A~1~DIM~5", CM11A, OK, 0, 0, 4, 4},
    {"~A~1~ALL LIGHTS  OFF", CP290, BAD},
    {"~A~1~ ON", CM11A, BAD},
    {"~A~1~ON ", CM11A, BAD},
    {"~A~1~", CM11A, BAD},
    {"~A~1", CP290, BAD},
    {"~A~1~HELLO", CP290, BAD},
    // Any interface other than 0 is a CM11A or CP10A.
    {"~A~1~BRIGHTEN~3", 7, OK, 0, 0, 5, 2},
    {"~A~1~FADE", -1, BAD},
    // Text after a fifth separator is ignored.
    {"~A~1~ON~~junk", CM11A, OK, 0, 0, 2, -1},
};

TEST(ParseX10Command, Table) {
    for (const auto& c : kCases) {
        const std::string where = "\"" + c.text + "\" interface " + std::to_string(c.interface);
        // Any interface other than the CP290 speaks the CM11A's commands.
        std::optional<X10Command> command =
            ParseX10Command(c.text, c.interface == CP290 ? CommandSet::Cp290 : CommandSet::Cm11a);
        EXPECT_EQ(command ? OK : BAD, c.rc) << where;
        if (!command || c.rc != OK)
            continue;
        EXPECT_EQ(command->house, c.house) << where;
        EXPECT_EQ(command->unit, c.unit) << where;
        EXPECT_EQ(command->function, c.cmd) << where;
        EXPECT_EQ(command->level, c.level) << where;
    }
}

} // namespace
} // namespace domira
