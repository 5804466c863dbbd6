#include "core/modules/module_table.h"
#include "core/x10/command_parser.h"
#include "platform/fake/fake_world.h"
#include "tests/support/driver_access.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace domira {
namespace {

constexpr int CP290Interface = 0;
constexpr int CM11AInterface = 1;

// A1 a plug-in lamp module, A2 a dimmer wall switch, A3 an appliance, A4 a remote, A5 a two-way
// lamp module, B1 a lamp of another house.
const std::vector<ModuleDefinition> Defined = {
    {0, 0, ModuleType::Lamp, "Hall lamp"},   {0, 1, ModuleType::WallSwitch, "Desk lamp"},
    {0, 2, ModuleType::Appliance, "Heater"}, {0, 3, ModuleType::Remote, "Door button"},
    {0, 4, ModuleType::Lamp2Way, "Reading"}, {1, 0, ModuleType::Lamp, "Porch light"},
};

struct World {
    fake::FakeWorld world;
    ModuleTable table{world};
    std::vector<std::string> changes;
    std::vector<std::string> heardFunctions; // "A4 3": function 3 reached A4; "B 0": house B

    World() {
        table.define(Defined);
        table.changeObservers.push_back([this](const Module& m) {
            changes.push_back(m.address() + " " + std::string(StateWord(m.state)) + " " +
                              std::to_string(m.percent()) + " " +
                              std::string(SourceWord(m.source)));
        });
        table.onFunctionHeard = [this](int house, int unit, int function) {
            const std::string where = unit < 0 ? std::string(1, static_cast<char>('A' + house))
                                               : AddressText(house, unit);
            heardFunctions.push_back(where + " " + std::to_string(function));
        };
    }

    // One step of traffic:
    //   "send CMD" / "send290 CMD": a command performed on a CM11A / CP290, in command text
    //   "A1": an address heard;  "A:ON", "A:DIM:105": a function heard (with its amount of 210)
    //   "upload 46 32 ...": a CM11A upload heard, its mask and data bytes in hex
    //   "wait MS": time passes
    void step(const std::string& s) {
        if (s.starts_with("upload ")) {
            std::istringstream in(s.substr(7));
            std::vector<int> slots;
            for (std::string hex; in >> hex;)
                slots.push_back(static_cast<int>(std::stoi(hex, nullptr, 16)));
            for (const PowerLineEvent& e : UploadEvents(slots, static_cast<int>(slots.size())))
                table.heard(e);
        } else if (s.starts_with("send")) {
            const bool cp290 = s.starts_with("send290 ");
            const std::string text = s.substr(s.find(' ') + 1);
            const int interface = cp290 ? CP290Interface : CM11AInterface;
            std::optional<X10Command> c =
                ParseX10Command(text, cp290 ? CommandSet::Cp290 : CommandSet::Cm11a);
            ASSERT_TRUE(c) << text;
            test::CommandPerformed(table, interface, c->house, c->unit, c->function, c->level);
        } else if (s.starts_with("wait ")) {
            world.advance(std::stoi(s.substr(5)));
        } else if (s.size() >= 3 && s[1] == ':') {
            std::string name = s.substr(2), steps;
            if (size_t colon = name.find(':'); colon != std::string::npos) {
                steps = name.substr(colon + 1);
                name = name.substr(0, colon);
            }
            table.heard(PowerLineEvent::functionFor(s[0] - 'A', Function(name),
                                                    steps.empty() ? -1 : std::stoi(steps)));
        } else {
            std::optional<HouseUnit> at = ParseHouseUnit(s, LetterCase::Either);
            ASSERT_TRUE(at) << s;
            table.heard(PowerLineEvent::address(at->house, at->unit));
        }
    }

    static int Function(const std::string& name) {
        static const std::vector<std::string> names = {
            "AUOFF", "ALON", "ON",  "OFF", "DIM",  "BRIGHT", "ALOFF", "EXT",
            "HAIL",  "HACK", "PD1", "PD2", "EXTD", "STON",   "STOFF", "STREQ"};
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int>(i);
        ADD_FAILURE() << "no function " << name;
        return 0;
    }

    // Every module whose state is known: "A1 on 100 sent", "*" after one awaiting a status reply.
    std::string known() const {
        std::ostringstream out;
        for (const Module& m : table.modules()) {
            if (m.state == PowerState::Unknown && !m.pending)
                continue;
            if (out.tellp() > 0)
                out << ", ";
            out << m.address() << " " << StateWord(m.state) << " " << m.percent() << " "
                << SourceWord(m.source) << (m.pending ? "*" : "");
        }
        return out.str();
    }
};

struct TrafficCase {
    const char* what;
    std::vector<std::string> traffic;
    std::string known;
};

void PrintTo(const TrafficCase& c, std::ostream* os) {
    *os << c.what;
}

class Traffic : public ::testing::TestWithParam<TrafficCase> {};

TEST_P(Traffic, GivesTheTable) {
    World w;
    for (const std::string& s : GetParam().traffic)
        w.step(s);
    EXPECT_EQ(w.known(), GetParam().known);
}

// Heard dims carry an amount out of 210, so 105 is half; sent ones count 22 dims to the range.
INSTANTIATE_TEST_SUITE_P(
    Addressing, Traffic,
    ::testing::Values(TrafficCase{"two addresses then one ON",
                                  {"A1", "A2", "A:ON"},
                                  "A1 on 100 heard, A2 on 100 heard"},
                      TrafficCase{"address, function, address, function",
                                  {"A1", "A:ON", "A2", "A:OFF"},
                                  "A1 on 100 heard, A2 off 0 heard"},
                      TrafficCase{"a second function without a new address applies to the same set",
                                  {"A1", "A2", "A:ON", "A:OFF"},
                                  "A1 off 0 heard, A2 off 0 heard"},
                      TrafficCase{"addresses collect per house code",
                                  {"A1", "B1", "A2", "B:ON"},
                                  "B1 on 100 heard"},
                      TrafficCase{"a function without an address changes nothing", {"A:ON"}, ""},
                      TrafficCase{"an unlisted address is tracked once a function names it",
                                  {"C7", "C:ON"},
                                  "C7 on 100 heard"},
                      TrafficCase{"sent and heard traffic share the power line",
                                  {"A2", "send ~A~1~ON"},
                                  "A1 on 100 sent, A2 on 100 sent"},
                      TrafficCase{"a sent command starts a new set after a heard function",
                                  {"A2", "A:ON", "send ~A~1~OFF"},
                                  "A1 off 0 sent, A2 on 100 heard"}));

INSTANTIATE_TEST_SUITE_P(
    Levels, Traffic,
    ::testing::Values(
        TrafficCase{"a heard dim moves by its amount",
                    {"send ~A~1~ON", "A1", "A:DIM:105"},
                    "A1 on 50 heard"},
        TrafficCase{
            "small dims one at a time land where one big dim lands",
            {"send ~A~1~ON", "A1", "A:DIM:21", "A:DIM:21", "A:DIM:21", "A:DIM:21", "A:DIM:21"},
            "A1 on 50 heard"},
        TrafficCase{"a dim below the floor leaves it on at its lowest level",
                    {"send ~A~1~ON", "A1", "A:DIM:250"},
                    "A1 on 1 heard"},
        TrafficCase{"bright steps up, no higher than full",
                    {"send ~A~1~DIM~12", "A1", "A:BRIGHT:48", "A:BRIGHT:210"},
                    "A1 on 100 heard"},
        TrafficCase{"sent dims count 22 to the range",
                    {"send ~A~1~ON", "send ~A~1~DIM~12", "send ~A~1~BRIGHTEN~2"},
                    "A1 on 55 sent"},
        TrafficCase{"a dim of a light that is off starts from full",
                    {"send ~A~1~OFF", "A1", "A:DIM:105"},
                    "A1 on 50 heard"},
        TrafficCase{"a dim of a light whose state is not known starts from full",
                    {"A1", "A:DIM:105"},
                    "A1 on 50 heard"},
        TrafficCase{"a dim of unknown amount leaves the level unknown",
                    {"send ~A~1~ON", "A1", "A:DIM"},
                    "A1 on -1 heard"},
        TrafficCase{"the CP290's absolute levels", {"send290 ~A~1~DIM~8"}, "A1 on 47 sent"},
        TrafficCase{"the CP290's lowest level is off", {"send290 ~A~1~DIM~1"}, "A1 off 0 sent"},
        TrafficCase{"the CP290's dim of an appliance changes nothing",
                    {"send290 ~A~3~ON", "send290 ~A~3~DIM~8"},
                    "A3 on 100 sent"},
        TrafficCase{"the CP290's FADE OFF and X-LIGHT ON",
                    {"send290 ~A~1~ON", "send290 ~A~2~XLIGHT~3", "send290 ~A~1~FADE OFF"},
                    "A1 off 0 sent, A2 on 100 sent"}));

// What each kind of module does, as its makers and other controllers document it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Traffic,
    ::testing::Values(
        TrafficCase{"a lamp module comes on at full, not at its last level",
                    {"A1", "A:ON", "A:DIM:105", "A:OFF", "A:ON"},
                    "A1 on 100 heard"},
        TrafficCase{"a two-way lamp module comes back to its last level",
                    {"A5", "A:ON", "A:DIM:105", "A:OFF", "A:ON"},
                    "A5 on 50 heard"},
        TrafficCase{"All Lights On keeps a dimmed lamp dimmed",
                    {"send ~A~2~OFF", "send ~A~5~OFF", "A1", "A:ON", "A:DIM:105", "A:ALON"},
                    "A1 on 50 heard, A2 on 100 heard, A5 on 100 heard"},
        TrafficCase{"All Lights Off: the lamp module and the appliance ignore it",
                    {"A1", "A2", "A3", "A:ON", "send ~A~5~OFF", "A:ALOFF"},
                    "A1 on 100 heard, A2 off 0 heard, A3 on 100 heard, A5 off 0 sent"},
        TrafficCase{"three big dims end at the floor, still on",
                    {"A1", "A:ON", "A:DIM:105", "A:DIM:105", "A:DIM:105"},
                    "A1 on 1 heard"},
        TrafficCase{"a lamp at the floor brightens from there",
                    {"A1", "A:ON", "A:DIM:105", "A:DIM:105", "A:DIM:105", "A:BRIGHT:46"},
                    "A1 on 22 heard"},
        TrafficCase{"five small dims are not rounded away",
                    {"A1", "A:ON", "A:DIM:3", "A:DIM:3", "A:DIM:3", "A:DIM:3", "A:DIM:3"},
                    "A1 on 93 heard"},
        TrafficCase{"a heard All Units Off ends the address set",
                    {"send ~A~2~OFF", "send ~A~3~OFF", "send ~A~5~OFF", "A1", "A:ON", "A:AUOFF",
                     "A:BRIGHT:46"},
                    "A1 off 0 heard, A2 off 0 sent, A3 off 0 sent, A5 off 0 sent"},
        TrafficCase{"a sent All Units Off ends the address set",
                    {"send ~A~1~ON", "send ~A~~ALL UNITS OFF", "A:BRIGHT:46"},
                    "A1 off 0 sent, A2 off 0 sent, A3 off 0 sent, A5 off 0 sent"},
        // K3, K ON, A extended code (unit A1, data, command 0x31 that reads as K5), K DIM 105.
        TrafficCase{"an extended code takes its three bytes",
                    {"upload 46 32 32 67 06 15 31 34 69"},
                    "K3 on 50 heard"},
        TrafficCase{"a two-way lamp module takes an extended preset level",
                    {"upload 02 66 67 01 20 31"},
                    "A5 on 51 heard"},
        TrafficCase{
            "an appliance module never dims", {"A3", "A:ON", "A:DIM:46"}, "A3 on 100 heard"},
        TrafficCase{"the hub's lowest brightness: one dim above the floor",
                    {"send ~A~1~ON", "send ~A~1~DIM~22"},
                    "A1 on 5 sent"}));

INSTANTIATE_TEST_SUITE_P(
    House, Traffic,
    ::testing::Values(
        TrafficCase{"All Units Off turns every module of the house off",
                    {"send ~A~1~ON", "send ~A~3~ON", "C5", "C:ON", "send ~B~1~ON",
                     "send ~A~~ALL UNITS OFF"},
                    "A1 off 0 sent, A2 off 0 sent, A3 off 0 sent, A5 off 0 sent, "
                    "B1 on 100 sent, C5 on 100 heard"},
        TrafficCase{"the CP290's house-wide functions",
                    {"send290 ~A~1~ON", "send290 ~A~3~ON", "send290 ~A~~ALL LIGHTS OFF~1"},
                    "A1 on 100 sent, A2 off 0 sent, A3 on 100 sent, A5 off 0 sent"},
        TrafficCase{"other extended codes, hails and presets are ignored",
                    {"send ~A~1~ON", "A1", "A:EXT", "A:PD1", "A:HAIL", "A:EXTD"},
                    "A1 on 100 sent"},
        TrafficCase{"an extended code ends the set like any function",
                    {"A1", "A:EXT", "A2", "A:ON"},
                    "A2 on 100 heard"},
        TrafficCase{"a remote's signals are events, not a state", {"A4", "A:ON"}, ""}));

INSTANTIATE_TEST_SUITE_P(
    Status, Traffic,
    ::testing::Values(
        TrafficCase{"a status request marks pending",
                    {"send ~A~5~ON", "send ~A~5~STATUS REQUEST"},
                    "A5 on 100 sent*"},
        TrafficCase{"a heard Status Off answers it",
                    {"send ~A~5~ON", "send ~A~5~STATUS REQUEST", "wait 1000", "A5", "A:STOFF"},
                    "A5 off 0 reported"},
        TrafficCase{"a heard Status On answers it, the level kept",
                    {"send ~A~5~DIM~12", "send ~A~5~STATUS REQUEST", "A5", "A:STON"},
                    "A5 on 50 reported"},
        TrafficCase{"no reply within 3 s clears the mark",
                    {"send ~A~5~STATUS REQUEST", "wait 2999", "send ~A~1~ON", "wait 1"},
                    "A1 on 100 sent"},
        TrafficCase{"a late reply still tells the state",
                    {"send ~A~5~STATUS REQUEST", "wait 3500", "A5", "A:STON"},
                    "A5 on 100 reported"},
        // A one-way module cannot answer: what is heard for its address is another device's.
        TrafficCase{"a one-way lamp awaits no reply and takes none",
                    {"send ~A~1~ON", "send ~A~1~STATUS REQUEST", "A1", "A:STOFF"},
                    "A1 on 100 sent"},
        TrafficCase{"a module nobody described takes its reply",
                    {"send ~C~7~STATUS REQUEST", "C7", "C:STON"},
                    "C7 on 100 reported"}));

TEST(ModuleTable, ToldOfEveryChangeOnceAndOfEveryFunctionHeard) {
    World w;
    for (const char* s : {"send ~A~1~ON", "A1", "A:ON", "A4", "A:OFF", "A1", "A:DIM:105"})
        w.step(s);
    // The heard ON of a lamp already on changes nothing; the OFF reaches the remote A4 only.
    EXPECT_EQ(w.changes, (std::vector<std::string>{"A1 on 100 sent", "A1 on 50 heard"}));
    EXPECT_EQ(w.heardFunctions, (std::vector<std::string>{"A1 2", "A4 3", "A1 4"}));
}

TEST(ModuleTable, ToldOfHeardFunctionsOncePerUnitOrHouseButNotOfSentOnes) {
    World w;
    for (const char* s : {"send ~A~1~ON", "A2", "A3", "A:OFF", "B:AUOFF", "send ~A~~ALL UNITS OFF"})
        w.step(s);
    EXPECT_EQ(w.heardFunctions, (std::vector<std::string>{"A2 3", "A3 3", "B 0"}));
}

TEST(ModuleTable, RestoredStatesAndTheirSource) {
    World w;
    w.table.restore(0, 4, PowerState::Off, 0, 126);
    w.table.restore(0, 3, PowerState::On, 210, 210); // a remote keeps no state
    EXPECT_EQ(w.known(), "A5 off 0 restored");
    w.step("send ~A~5~ON");
    EXPECT_EQ(w.known(), "A5 on 60 sent");
}

// A8 a motion sensor with a quiet time of 5 s, A9 one without: only its own OFF ends its ON.
TEST(ModuleTable, AMotionSensorWithAQuietTimeEndsByItself) {
    struct Case {
        const char* what;
        std::vector<std::string> traffic;
        std::string known;
    } cases[] = {
        {"off by itself", {"A8", "A:ON", "wait 4900"}, "A8 on 100 heard"},
        {"off by itself", {"A8", "A:ON", "wait 5000"}, "A8 off 0 quiet"},
        {"its own OFF first", {"A8", "A:ON", "wait 1000", "A8", "A:OFF"}, "A8 off 0 heard"},
        {"its own OFF stops the timer",
         {"A8", "A:ON", "A8", "A:OFF", "A8", "A:ON", "wait 4000"},
         "A8 on 100 heard"},
        {"tripped again: the quiet time starts afresh",
         {"A8", "A:ON", "wait 4000", "A8", "A:ON", "wait 4000"},
         "A8 on 100 heard"},
        {"no quiet time given", {"A9", "A:ON", "wait 600000"}, "A9 on 100 heard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        std::vector<ModuleDefinition> defined = Defined;
        defined.push_back({0, 7, ModuleType::Motion, "Garage motion", 5});
        defined.push_back({0, 8, ModuleType::Motion, "Porch motion"});
        w.table.define(defined);
        for (const std::string& step : c.traffic)
            w.step(step);
        EXPECT_EQ(w.known(), c.known);
    }
    // A state restored at start takes the whole quiet time from the start.
    World w;
    w.table.define({{0, 7, ModuleType::Motion, "Garage motion", 5}});
    w.table.restore(0, 7, PowerState::On, 210, 210);
    w.step("wait 5000");
    EXPECT_EQ(w.known(), "A8 off 0 quiet");
}

TEST(ModuleTable, ForgetsOneModuleOrAllOfThemAndSaysSo) {
    World w;
    for (const char* s : {"send ~A~1~ON", "send ~A~2~ON", "send ~B~1~ON"})
        w.step(s);
    w.changes.clear();
    w.table.forget(0, 1);
    EXPECT_EQ(w.known(), "A1 on 100 sent, B1 on 100 sent");
    w.table.forget();
    EXPECT_EQ(w.known(), "");
    EXPECT_EQ(w.changes,
              (std::vector<std::string>{"A2 unknown -1 ", "A1 unknown -1 ", "B1 unknown -1 "}));
    EXPECT_EQ(w.table.find(0, 0)->name, "Hall lamp");
}

TEST(ModuleTable, ListsEveryModuleInAddressOrderWithItsName) {
    World w;
    w.step("send ~P~16~ON");
    w.step("send ~A~10~ON");
    std::vector<std::string> listed;
    for (const Module& m : w.table.modules())
        listed.push_back(m.address() + "=" + std::string(TypeWord(m.type)) + "," + m.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"A1=lamp,Hall lamp", "A2=wallswitch,Desk lamp",
                                                "A3=appliance,Heater", "A4=remote,Door button",
                                                "A5=lamp2way,Reading", "A10=unknown,",
                                                "B1=lamp,Porch light", "P16=unknown,"}));
}

TEST(ModuleTable, OutOfRangeInputChangesNothing) {
    World w;
    test::CommandPerformed(w.table, CM11AInterface, 16, 0, 2, -1);
    test::CommandPerformed(w.table, CM11AInterface, 0, 16, 2, -1);
    test::CommandPerformed(w.table, CM11AInterface, 0, 0, 16, -1);
    test::CommandPerformed(w.table, CP290Interface, 0, 0, 8, -1);
    w.table.heard(PowerLineEvent::address(-1, 0));
    w.table.heard(PowerLineEvent::address(0, 16));
    w.table.heard(PowerLineEvent::functionFor(16, 2));
    EXPECT_EQ(w.known(), "");
}

TEST(AddressText, ReadsAndWritesA1ToP16) {
    std::optional<HouseUnit> at = ParseHouseUnit("p16", LetterCase::Either);
    ASSERT_TRUE(at);
    EXPECT_EQ(AddressText(at->house, at->unit), "P16");
    for (const char* bad : {"", "A", "A0", "A17", "Q1", "A01", "A1x", "1A", "A 1", "A100"})
        EXPECT_FALSE(ParseHouseUnit(bad, LetterCase::Either)) << bad;
}

} // namespace
} // namespace domira
