// The simulator as Domira meets it: a separate process behind a pseudo-terminal.

#include <gtest/gtest.h>

#include <ctime>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "tests/tools/sim_process.h"

namespace domira::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kQuiet = 300ms; // how long a test listens for bytes that must not come

// Every table row has a name; print that, so that test names stay readable.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

struct Sim {
    explicit Sim(std::vector<std::string> args)
        : process(X10SIM_PATH, std::move(args)), port(process.devicePath()) {}
    SimProcess process;
    SimPort port;
};

Bytes repeat(std::uint8_t byte, std::size_t count) {
    return Bytes(count, byte);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes cp290Ack() {
    return concat({repeat(0xFF, 6), {0x01}});
}

// The rx line of a CP290 message: its preamble, then `rest`.
std::string cp290Rx(const std::string& rest) {
    std::string line = "rx";
    for (int i = 0; i < 16; ++i)
        line += " FF";
    return line + " " + rest;
}

// --- exchanges: bytes in, bytes out, event lines -----------------------------------------

struct Step {
    Bytes send;
    Bytes expect; // empty: nothing may come back
};

struct ExchangeCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> commands;
    std::vector<Step> steps;
    std::vector<std::string> lines; // must appear in this order
};

class Exchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(Exchange, AnswersByteExact) {
    const ExchangeCase& c = GetParam();
    Sim sim(c.args);
    for (const std::string& command : c.commands)
        ASSERT_EQ(sim.process.command(command), "ok " + command);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        if (step.expect.empty())
            EXPECT_EQ(sim.port.exchange(step.send, 1, kQuiet), Bytes{}) << "step " << i;
        else
            EXPECT_EQ(sim.port.exchange(step.send, step.expect.size()), step.expect)
                << "step " << i;
    }
    for (const std::string& line : c.lines)
        EXPECT_TRUE(sim.process.waitLine([&](const std::string& l) { return l == line; }))
            << "missing line: " << line;
}

const Bytes kCp290OnA1 = cp290Message({0x01, 0x02, 0x60, 0x00, 0x80, 0xE2});

INSTANTIATE_TEST_SUITE_P(
    Sim, Exchange,
    ::testing::Values(
        ExchangeCase{
            "Cm11aOnA1",
            {"--interface", "cm11a"},
            {},
            {{{0x04, 0x66}, {0x6A}}, {{0x00}, {0x55}}, {{0x06, 0x62}, {0x68}}, {{0x00}, {0x55}}},
            {"rx 04 66", "tx 6A", "rx 00", "tx 55", "rx 06 62", "tx 68", "rx 00",
             "module A1 ON level 22", "tx 55"}},
        ExchangeCase{
            "Cm11aDimB3By4",
            {"--interface", "cm11a"},
            {},
            {{{0x04, 0xE2}, {0xE6}}, {{0x00}, {0x55}}, {{0x26, 0xE4}, {0x0A}}, {{0x00}, {0x55}}},
            {"module B3 DIM 4 level 18"}},
        // Domira repeats the address when the checksum is slow; the repeat starts over.
        ExchangeCase{"Cm11aAddressRetry",
                     {"--interface", "cm11a"},
                     {},
                     {{{0x04, 0x66}, {0x6A}},
                      {{0x04, 0x66}, {0x6A}},
                      {{0x00}, {0x55}},
                      {{0x06, 0x63}, {0x69}},
                      {{0x00}, {0x55}}},
                     {"module A1 OFF level 0"}},
        // Two addresses then one function reach both units; a new address starts a new set.
        ExchangeCase{"Cm11aSelection",
                     {"--interface", "cm11a"},
                     {},
                     {{{0x04, 0x66}, {0x6A}},
                      {{0x00}, {0x55}},
                      {{0x04, 0x6E}, {0x72}},
                      {{0x00}, {0x55}},
                      {{0x06, 0x62}, {0x68}},
                      {{0x00}, {0x55}},
                      {{0x04, 0x62}, {0x66}},
                      {{0x00}, {0x55}},
                      {{0x06, 0x63}, {0x69}},
                      {{0x00}, {0x55}}},
                     {"module A1 ON level 22", "module A2 ON level 22", "module A3 OFF level 0"}},
        ExchangeCase{"Cm11aFunctionWithoutAddress",
                     {"--interface", "cm11a"},
                     {},
                     {{{0x06, 0x62}, {0x68}}, {{0x00}, {0x55}}},
                     {"module A ON no unit selected"}},
        ExchangeCase{
            "Cm11aSetClock",
            {"--interface", "cm11a"},
            {},
            {{{0x9B, 0x28, 0x55, 0x06, 0x2B, 0x84, 0x60}, {0x2D}}},
            {"rx 9B 28 55 06 2B 84 60", "clock set 13:25:40 day 0x04 yday 299 house A", "tx 2D"}},
        ExchangeCase{"Cp10aSetClock",
                     {"--interface", "cp10a"},
                     {},
                     {{{0x7B, 0x28, 0x55, 0x06, 0x2B, 0x84, 0x20, 0x2A}, {0xF7}}},
                     {"clock set 13:25:40 day 0x04 yday 299 house C status 0x2A"}},
        ExchangeCase{
            "Cm11aStrayBytesIgnored",
            {"--interface", "cm11a"},
            {},
            {{{0x00}, {}}, {{0xC3}, {}}, {{0x04, 0x66}, {0x6A}}},
            {"rx 00", "note unexpected byte ignored", "rx C3", "note unexpected byte ignored"}},
        ExchangeCase{
            "Cp290OnA1",
            {"--interface", "cp290"},
            {},
            {{kCp290OnA1, concat({cp290Ack(), cp290Ack(), {0x62, 0x00, 0x80, 0x60, 0x42}})}},
            {cp290Rx("01 02 60 00 80 E2"), "module A1 ON level 22"}},
        // Report codes differ from sending codes: FADE OFF (4) reports as 3, DIM (5) as 4.
        ExchangeCase{"Cp290FadeOffReportsAsOff",
                     {"--interface", "cp290"},
                     {},
                     {{cp290Message({0x01, 0x04, 0x60, 0x00, 0x80, 0xE4}),
                       concat({cp290Ack(), cp290Ack(), {0x63, 0x00, 0x80, 0x60, 0x43}})}},
                     {"module A1 FADEOFF level 0"}},
        ExchangeCase{"Cp290DimB16",
                     {"--interface", "cp290"},
                     {},
                     {{cp290Message({0x01, 0xB5, 0xE0, 0x01, 0x00, 0x96}),
                       concat({cp290Ack(), cp290Ack(), {0xE4, 0x01, 0x00, 0x60, 0x45}})}},
                     {"module B16 DIM 4 level 6"}},
        ExchangeCase{
            "Cp290BaseHouseCode",
            {"--interface", "cp290", "--house", "P"},
            {},
            {{kCp290OnA1, concat({cp290Ack(), cp290Ack(), {0x62, 0x00, 0x80, 0xC0, 0xA2}})}},
            {}},
        ExchangeCase{"Cp290BadChecksumIgnored",
                     {"--interface", "cp290"},
                     {},
                     {{cp290Message({0x01, 0x02, 0x60, 0x00, 0x80, 0xE3}), {}}},
                     {"note checksum E3 should be E2, ignored"}},
        ExchangeCase{"Cp290ShortPreambleIgnored",
                     {"--interface", "cp290"},
                     {},
                     {{concat({repeat(0xFF, 15), {0x04}}), {}}},
                     {"note no preamble before 04, ignored"}},
        ExchangeCase{"Cp290SetClockSunday",
                     {"--interface", "cp290"},
                     {},
                     {{cp290Message({0x02, 0x1E, 0x07, 0x40, 0x65}), cp290Ack()},
                      {cp290Message({0x04}), concat({cp290Ack(), {0x1E, 0x07, 0x40, 0x60, 0xC5}})}},
                     {"clock set 07:30:00 day 0x40"}},
        ExchangeCase{"FaultSilent",
                     {"--interface", "cm11a"},
                     {"fault silent"},
                     {{{0x04, 0x66}, {}}},
                     {"rx 04 66", "note silent: not sent 6A"}},
        ExchangeCase{"FaultSilentFromOption",
                     {"--interface", "cp290", "--fault", "silent"},
                     {},
                     {{cp290Message({0x04}), {}}},
                     {}},
        ExchangeCase{"FaultEcho",
                     {"--interface", "cm11a"},
                     {"fault echo"},
                     {{{0x04, 0x66}, {0x04, 0x66, 0x6A}}, {{0x00}, {0x00, 0x55}}},
                     {"echo 04 66", "rx 04 66", "tx 6A"}},
        ExchangeCase{"FaultBadsumCm11a",
                     {"--interface", "cm11a"},
                     {"fault badsum"},
                     {{{0x04, 0x66}, {0x95}}, {{0x00}, {0x55}}},
                     {}},
        ExchangeCase{
            "FaultBadsumCp290Report",
            {"--interface", "cp290"},
            {"fault badsum"},
            {{kCp290OnA1, concat({cp290Ack(), cp290Ack(), {0x62, 0x00, 0x80, 0x60, 0xBD}})}},
            {}},
        ExchangeCase{"FaultShortCp290Report",
                     {"--interface", "cp290"},
                     {"fault short"},
                     {{kCp290OnA1, concat({cp290Ack(), {0xFF, 0xFF}})}, {{}, {}}},
                     {}},
        ExchangeCase{"FaultShortOneByteAnswer",
                     {"--interface", "cm11a"},
                     {"fault short"},
                     {{{0x04, 0x66}, {}}},
                     {"note short: cut 6A"}},
        ExchangeCase{"FaultNoneRestores",
                     {"--interface", "cm11a", "--fault", "badsum"},
                     {"fault none"},
                     {{{0x04, 0x66}, {0x6A}}},
                     {}}),
    [](const auto& info) { return info.param.name; });

// --- status and clock replies -------------------------------------------------------------

struct StatusCase {
    std::string name;
    std::vector<std::string> args;
    std::uint8_t request;
    std::size_t length;
    std::uint8_t house; // high four bits of index 7
};

class StatusReply : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusReply, CarriesClockAndHouse) {
    const StatusCase& c = GetParam();
    Sim sim(c.args);
    ASSERT_EQ(sim.process.command("setclock 13:25:40"), "ok setclock 13:25:40");
    Bytes reply = sim.port.exchange({c.request}, c.length + 1, 1s);
    ASSERT_EQ(reply.size(), c.length);
    EXPECT_LT(reply[2], 60);
    EXPECT_EQ(reply[3], 85); // 1:25 past the even hour 12
    EXPECT_EQ(reply[4], 6);
    EXPECT_EQ(reply[7] & 0xF0, c.house);
    EXPECT_NE(reply[0], c.request) << "would pass for an echo";
    if (c.length == 15) {
        EXPECT_EQ(reply[8], 0x2A);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, StatusReply,
    ::testing::Values(StatusCase{"Cm11a", {"--interface", "cm11a"}, 0x8B, 14, 0x60},
                      StatusCase{"Cp10a", {"--interface", "cp10a"}, 0x6B, 15, 0x60},
                      StatusCase{
                          "Cm11aHouseC", {"--interface", "cm11a", "--house", "C"}, 0x8B, 14, 0x20}),
    [](const auto& info) { return info.param.name; });

TEST(Sim, Cm11aStatusShowsTheClockDomiraSet) {
    Sim sim({"--interface", "cm11a"});
    ASSERT_EQ(sim.port.exchange({0x9B, 0x28, 0x55, 0x06, 0x2B, 0x84, 0x20}, 1), Bytes{0xED});
    Bytes reply = sim.port.exchange({0x8B}, 14);
    ASSERT_EQ(reply.size(), 14u);
    EXPECT_EQ(reply[3], 85);
    EXPECT_EQ(reply[4], 6);
    EXPECT_EQ(reply[5], 43);
    EXPECT_EQ(reply[6] & 0x80, 0x80) << "year day 299 sets the top bit of the day mask";
    EXPECT_EQ(reply[7] & 0xF0, 0x20) << "the clock setting names the monitored house";
}

TEST(Sim, Cm11aStatusShowsModulesOfTheMonitoredHouse) {
    Sim sim({"--interface", "cm11a"});
    for (const Bytes& m : {Bytes{0x04, 0x66}, Bytes{0x06, 0x62}}) {
        ASSERT_EQ(sim.port.exchange(m, 1).size(), 1u);
        ASSERT_EQ(sim.port.exchange({0x00}, 1), Bytes{0x55});
    }
    Bytes reply = sim.port.exchange({0x8B}, 14);
    ASSERT_EQ(reply.size(), 14u);
    EXPECT_EQ(reply[10], 0x00);
    EXPECT_EQ(reply[11], 0x01) << "unit 1 on";
}

struct Cp290ClockCase {
    std::string name;
    std::string fault;
    std::uint8_t status;
    bool checksumValid;
};

class Cp290Clock : public ::testing::TestWithParam<Cp290ClockCase> {};

TEST_P(Cp290Clock, Reply) {
    const Cp290ClockCase& c = GetParam();
    Sim sim({"--interface", "cp290", "--clock", "07:30"});
    ASSERT_EQ(sim.process.command("fault " + c.fault), "ok fault " + c.fault);
    Bytes reply = sim.port.exchange(cp290Message({0x04}), 12);
    ASSERT_EQ(reply.size(), 12u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 6), repeat(0xFF, 6));
    EXPECT_EQ(reply[6], c.status);
    EXPECT_EQ(reply[7], 30);
    EXPECT_EQ(reply[8], 7);
    EXPECT_TRUE(reply[9] != 0 && reply[9] <= 0x40 && (reply[9] & (reply[9] - 1)) == 0)
        << "one weekday bit, Monday 0x01 .. Sunday 0x40";
    EXPECT_EQ(reply[10], 0x60);
    bool valid = ((reply[7] + reply[8] + reply[9] + reply[10]) & 0xFF) == reply[11];
    EXPECT_EQ(valid, c.checksumValid);
}

INSTANTIATE_TEST_SUITE_P(Sim, Cp290Clock,
                         ::testing::Values(Cp290ClockCase{"Normal", "none", 1, true},
                                           Cp290ClockCase{"PowerFailed", "status0", 0, true},
                                           Cp290ClockCase{"BadChecksum", "badsum", 1, false}),
                         [](const auto& info) { return info.param.name; });

// --- polls and uploads --------------------------------------------------------------------

struct UploadCase {
    std::string name;
    std::vector<std::string> commands;
    int extraPolls;
    Bytes upload;
};

class Upload : public ::testing::TestWithParam<UploadCase> {};

TEST_P(Upload, FollowsPollAnswer) {
    const UploadCase& c = GetParam();
    Sim sim({"--interface", "cm11a"});
    for (const std::string& command : c.commands)
        ASSERT_EQ(sim.process.command(command), "ok " + command);
    ASSERT_EQ(sim.port.read(1), Bytes{0x5A});
    for (int i = 0; i < c.extraPolls; ++i)
        ASSERT_EQ(sim.port.exchange({0xC3}, 1), Bytes{0x5A}) << "extra poll " << i;
    EXPECT_EQ(sim.port.exchange({0xC3}, c.upload.size() + 1, 1s), c.upload);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, Upload,
    ::testing::Values(
        UploadCase{"HeardOn", {"heard A1 A:ON"}, 0, {0x03, 0x02, 0x66, 0x62}},
        UploadCase{"HeardDim", {"heard A1 A:DIM:105"}, 0, {0x04, 0x06, 0x66, 0x64, 0x69}},
        UploadCase{"HeardExtended", {"heard A:EXT:5:49"}, 0, {0x04, 0x07, 0x67, 0x05, 0x31}},
        UploadCase{"PollRaw", {"poll 03 02 66 62"}, 0, {0x03, 0x02, 0x66, 0x62}},
        UploadCase{"ExtraPolls", {"extrapolls 2", "heard P16 P:OFF"}, 2, {0x03, 0x02, 0xCC, 0xC3}}),
    [](const auto& info) { return info.param.name; });

TEST(Sim, SecondUploadPollsAfterTheFirst) {
    Sim sim({"--interface", "cm11a"});
    ASSERT_EQ(sim.process.command("heard A1"), "ok heard A1");
    ASSERT_EQ(sim.process.command("heard A:ON"), "ok heard A:ON");
    ASSERT_EQ(sim.port.read(2, kQuiet), Bytes{0x5A}) << "one poll at a time";
    EXPECT_EQ(sim.port.exchange({0xC3}, 4), (Bytes{0x02, 0x00, 0x66, 0x5A}));
    EXPECT_EQ(sim.port.exchange({0xC3}, 3), (Bytes{0x02, 0x01, 0x62}));
}

TEST(Sim, PollWaitsForTheExchangeToEnd) {
    // The echo shows when the simulator has taken the header byte.
    Sim sim({"--interface", "cm11a", "--fault", "echo"});
    ASSERT_EQ(sim.port.exchange({0x04}, 1), Bytes{0x04});
    ASSERT_EQ(sim.process.command("heard A1 A:ON"), "ok heard A1 A:ON");
    EXPECT_EQ(sim.port.exchange({0x66}, 2), (Bytes{0x66, 0x6A}));
    EXPECT_EQ(sim.port.exchange({0x00}, 3), (Bytes{0x00, 0x55, 0x5A}));
}

TEST(Sim, FunctionWithoutAcknowledgementChangesNoModule) {
    Sim sim({"--interface", "cm11a"});
    EXPECT_EQ(sim.port.exchange({0x04, 0x66}, 1), Bytes{0x6A});
    EXPECT_EQ(sim.port.exchange({0x00}, 1), Bytes{0x55});
    EXPECT_EQ(sim.port.exchange({0x06, 0x62}, 1), Bytes{0x68});
    EXPECT_EQ(sim.port.exchange({0x8B}, 14).size(), 14u) << "a new message instead of 0x00";
    sim.process.sendLine("state");
    EXPECT_EQ(sim.process.waitPrefix("state "), "state end");
}

TEST(Sim, UnfinishedMessageIsDroppedAndThePollGoesOut) {
    Sim sim({"--interface", "cm11a"});
    sim.port.write({0x04});
    ASSERT_EQ(sim.process.command("heard A1 A:ON"), "ok heard A1 A:ON");
    EXPECT_EQ(sim.port.read(1), Bytes{0x5A});
    EXPECT_TRUE(sim.process.waitLine(
        [](const std::string& l) { return l == "note incomplete message dropped"; }));
}

struct PowerFailCase {
    std::string name;
    std::vector<std::string> args;
    std::uint8_t poll;
    Bytes setClock;
};

class PowerFail : public ::testing::TestWithParam<PowerFailCase> {};

TEST_P(PowerFail, RepeatsUntilClockSet) {
    const PowerFailCase& c = GetParam();
    Sim sim(c.args);
    ASSERT_EQ(sim.process.command("powerfail"), "ok powerfail");
    EXPECT_EQ(sim.port.read(1), Bytes{c.poll});
    EXPECT_EQ(sim.port.read(1), Bytes{c.poll}) << "repeated a second later";
    Bytes answer = sim.port.exchange(c.setClock, 1);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_TRUE(sim.process.waitLine(
        [](const std::string& l) { return l == "note power-fail polls stopped"; }));
    EXPECT_EQ(sim.port.read(1, 1500ms), Bytes{}) << "no poll after the clock was set";
}

INSTANTIATE_TEST_SUITE_P(
    Sim, PowerFail,
    ::testing::Values(
        PowerFailCase{"Cm11a", {"--interface", "cm11a"}, 0xA5, {0x9B, 0, 0, 0, 0, 0x01, 0x60}},
        PowerFailCase{
            "Cp10a", {"--interface", "cp10a"}, 0xA6, {0x7B, 0, 0, 0, 0, 0x01, 0x60, 0x2A}}),
    [](const auto& info) { return info.param.name; });

TEST(Sim, PowerFailPollsFiveTimesAtMost) {
    Sim sim({"--interface", "cm11a"});
    ASSERT_EQ(sim.process.command("powerfail"), "ok powerfail");
    EXPECT_EQ(sim.port.read(5, 10s), repeat(0xA5, 5));
    EXPECT_EQ(sim.port.read(1, 1500ms), Bytes{});
}

TEST(Sim, PowerFailPollCountCanBeLimited) {
    Sim sim({"--interface", "cm11a"});
    ASSERT_EQ(sim.process.command("powerfail 1"), "ok powerfail 1");
    EXPECT_EQ(sim.port.read(2, 1500ms), Bytes{0xA5});
}

TEST(Sim, FilterFailIsCp10aOnly) {
    Sim cp10a({"--interface", "cp10a"});
    ASSERT_EQ(cp10a.process.command("filterfail"), "ok filterfail");
    EXPECT_EQ(cp10a.port.read(1), Bytes{0xF3});
    cp10a.port.write({0xF3});
    EXPECT_TRUE(cp10a.process.waitLine(
        [](const std::string& l) { return l == "note filter-fail poll answered"; }));

    Sim cm11a({"--interface", "cm11a"});
    EXPECT_EQ(cm11a.process.command("filterfail"), "error filterfail is a CP10A poll");
}

TEST(Sim, Cp290Report) {
    Sim sim({"--interface", "cp290"});
    ASSERT_EQ(sim.process.command("report ON A 1 3"), "ok report ON A 1 3");
    EXPECT_EQ(sim.port.read(12), concat({cp290Ack(), {0x62, 0x00, 0xA0, 0x60, 0x62}}));
    ASSERT_EQ(sim.process.command("report AUOFF C"), "ok report AUOFF C");
    EXPECT_EQ(sim.port.read(12), concat({cp290Ack(), {0x20, 0x00, 0x00, 0x60, 0x80}}));
}

TEST(Sim, RawBytesGoOutAsTheyStand) {
    Sim sim({"--interface", "cm11a", "--fault", "badsum"});
    ASSERT_EQ(sim.process.command("raw 33 0xa5"), "ok raw 33 0xa5");
    EXPECT_EQ(sim.port.read(2), (Bytes{0x33, 0xA5}));
}

TEST(Sim, LateAnswersStillCompleteTheExchange) {
    Sim sim({"--interface", "cm11a"});
    ASSERT_EQ(sim.process.command("fault late 2.5"), "ok fault late 2.5");
    sim.port.write({0x04, 0x66});
    EXPECT_EQ(sim.port.read(1, 500ms), Bytes{}) << "not before the delay";
    EXPECT_EQ(sim.port.read(1), Bytes{0x6A});
    ASSERT_EQ(sim.process.command("fault none"), "ok fault none");
    EXPECT_EQ(sim.port.exchange({0x00}, 1), Bytes{0x55});
    EXPECT_TRUE(sim.process.waitLine([](const std::string& l) { return l == "rx 00"; }));
}

// --- commands, state, clock ---------------------------------------------------------------

TEST(Sim, StateListsModulesThatAreOn) {
    Sim sim({"--interface", "cp290"});
    ASSERT_EQ(sim.port.exchange(kCp290OnA1, 19).size(), 19u);
    ASSERT_EQ(sim.port.exchange(cp290Message({0x01, 0xB5, 0xE0, 0x01, 0x00, 0x96}), 19).size(),
              19u);
    sim.process.sendLine("state");
    EXPECT_EQ(sim.process.waitPrefix("state "), "state A1 ON level 22");
    EXPECT_EQ(sim.process.waitPrefix("state "), "state B16 ON level 6");
    EXPECT_EQ(sim.process.waitPrefix("state "), "state end");
}

struct BadCommandCase {
    std::string name;
    std::string interface;
    std::string command;
};

class BadCommand : public ::testing::TestWithParam<BadCommandCase> {};

TEST_P(BadCommand, IsRefused) {
    const BadCommandCase& c = GetParam();
    Sim sim({"--interface", c.interface});
    EXPECT_EQ(sim.process.command(c.command).rfind("error ", 0), 0u) << c.command;
}

INSTANTIATE_TEST_SUITE_P(
    Sim, BadCommand,
    ::testing::Values(BadCommandCase{"Unknown", "cm11a", "frobnicate"},
                      BadCommandCase{"FaultUnknown", "cm11a", "fault sometimes"},
                      BadCommandCase{"LateWithoutSeconds", "cm11a", "fault late"},
                      BadCommandCase{"DimWithoutLevel", "cm11a", "heard A1 A:DIM"},
                      BadCommandCase{"BrightnessTooHigh", "cm11a", "heard A:BRIGHT:211"},
                      BadCommandCase{"UploadTooLong", "cm11a", "heard A1 A2 A3 A4 A5 A6 A7 A8 A9"},
                      BadCommandCase{"BadHex", "cm11a", "poll 3G"},
                      BadCommandCase{"ReportOnCm11a", "cm11a", "report ON A 1"},
                      BadCommandCase{"HeardOnCp290", "cp290", "heard A1 A:ON"},
                      BadCommandCase{"PowerFailOnCp290", "cp290", "powerfail"},
                      BadCommandCase{"PowerFailCountTooHigh", "cm11a", "powerfail 6"},
                      BadCommandCase{"ReportUnitOutOfRange", "cp290", "report ON A 17"},
                      BadCommandCase{"SetClockBadTime", "cp290", "setclock 24:00"}),
    [](const auto& info) { return info.param.name; });

TEST(Sim, ClockCommands) {
    Sim sim({"--interface", "cm11a"});
    sim.process.sendLine("setclock 13:25");
    auto line = sim.process.waitPrefix("clock ");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->rfind("clock 13:25:0", 0), 0u) << *line;
}

// --- the stored program ---------------------------------------------------------------------

// The protocol document's worked example as it goes on the wire, and the interface's answers.
const std::vector<Bytes> kExampleBlocks = {
    {0xFB, 0x00, 0x00, 0x00, 0x0C, 0x3E, 0x00, 0x6D, 0x49, 0x00, 0x80, 0x00, 0x1D, 0x22, 0xFF, 0x6A,
     0x80, 0x11, 0xFF},
    {0xFB, 0x00, 0x10, 0xFF, 0x00, 0x01, 0x64, 0x00, 0x40, 0x0B, 0x0F, 0x01, 0x65, 0x00, 0x40, 0x80,
     0x00, 0x01, 0x62},
    {0xFB, 0x00, 0x20, 0x00, 0x04, 0x00, 0x01, 0x63, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00}};
const Bytes kExampleChecksums = {0xB8, 0x57, 0x8C};

// The first Monday of this year, as a day of the year from 0.
int FirstMonday() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    std::mktime(&t);
    return (8 - t.tm_wday) % 7;
}

TEST(Sim, StoredTimerRunsItsMacroAndReportsIt) {
    Sim sim({"--interface", "cm11a"});
    for (std::size_t k = 0; k < kExampleBlocks.size(); ++k) {
        ASSERT_EQ(sim.port.exchange(kExampleBlocks[k], 1), Bytes{kExampleChecksums[k]});
        ASSERT_EQ(sim.port.exchange({0x00}, 1), Bytes{0x55});
    }
    sim.process.sendLine("eeprom");
    auto timer = sim.process.waitPrefix("timer ");
    ASSERT_TRUE(timer);
    EXPECT_EQ(*timer, "timer Mon,Tue,Wed,Thu,Fri days 0..365 start 08:00 macro 0x001D A3 ON "
                      "stop 18:00 macro 0x0022 A3 OFF");
    auto initiator = sim.process.waitPrefix("initiator ");
    ASSERT_TRUE(initiator);
    EXPECT_EQ(*initiator, "initiator A4 ON macro A1 DIM 11");

    // A Monday, two seconds before the timer's start.
    int yday = FirstMonday();
    Bytes clock = {0x9B, 58, 59 + 60, 3, static_cast<std::uint8_t>(yday & 0xFF), 0x02, 0x60};
    ASSERT_EQ(sim.port.exchange(clock, 1).size(), 1u);
    EXPECT_EQ(sim.port.read(3, std::chrono::seconds(10)), (Bytes{0x5B, 0x80, 0x1D}));
    EXPECT_TRUE(sim.process.waitPrefix("macro 29 sends A3 ON"));
    Bytes reply = sim.port.exchange({0x8B}, 14);
    ASSERT_EQ(reply.size(), 14u);
    EXPECT_EQ(reply[11], 0x04) << "A3 on";
}

TEST(Sim, StoredBlockWithAWrongChecksumIsNotWritten) {
    Sim sim({"--interface", "cm11a"});
    ASSERT_EQ(sim.port.exchange(kExampleBlocks[0], 1), Bytes{0xB8});
    // Sent again instead of the acknowledgement: the first copy is dropped.
    ASSERT_EQ(sim.port.exchange(kExampleBlocks[0], 1), Bytes{0xB8});
    ASSERT_EQ(sim.port.exchange({0x00}, 1), Bytes{0x55});
    EXPECT_TRUE(sim.process.waitPrefix("eeprom block 0x0000 written"));
    sim.process.sendLine("fault badsum");
    ASSERT_TRUE(sim.process.waitPrefix("ok fault"));
    EXPECT_EQ(sim.port.exchange(kExampleBlocks[1], 1), Bytes{static_cast<std::uint8_t>(~0x57)});
}

// --- the device and the process -----------------------------------------------------------

TEST(Sim, SurvivesDomiraClosingAndReopeningThePort) {
    SimProcess process(X10SIM_PATH, {"--interface", "cm11a"});
    for (int round = 0; round < 3; ++round) {
        SimPort port(process.devicePath());
        EXPECT_EQ(port.exchange({0x04, 0x66}, 1), Bytes{0x6A}) << "round " << round;
        EXPECT_EQ(port.exchange({0x00}, 1), Bytes{0x55}) << "round " << round;
    }
}

TEST(Sim, PollSentWhileThePortIsClosedWaitsForTheNextOpen) {
    SimProcess process(X10SIM_PATH, {"--interface", "cm11a"});
    ASSERT_EQ(process.command("heard A1 A:ON"), "ok heard A1 A:ON");
    SimPort port(process.devicePath());
    EXPECT_EQ(port.read(1), Bytes{0x5A});
    EXPECT_EQ(port.exchange({0xC3}, 4), (Bytes{0x03, 0x02, 0x66, 0x62}));
}

TEST(Sim, EndOfInputDoesNotEndItButSigtermDoes) {
    auto link =
        std::filesystem::temp_directory_path() / ("x10sim-test-" + std::to_string(::getpid()));
    std::filesystem::remove(link);
    std::filesystem::create_symlink("/nonexistent/stale", link);
    {
        SimProcess process(X10SIM_PATH, {"--interface", "cp10a", "--link", link.string()});
        EXPECT_EQ(std::filesystem::read_symlink(link), process.devicePath())
            << "stale link replaced";
        process.closeStdin();
        SimPort port(link.string());
        EXPECT_EQ(port.exchange({0x6B}, 15).size(), 15u);
        EXPECT_EQ(process.signalAndWait(SIGTERM), 0);
    }
    EXPECT_FALSE(std::filesystem::is_symlink(link)) << "link removed at exit";
}

TEST(Sim, QuitRemovesTheLink) {
    auto link =
        std::filesystem::temp_directory_path() / ("x10sim-quit-" + std::to_string(::getpid()));
    {
        SimProcess process(X10SIM_PATH, {"--interface", "cm11a", "--link", link.string()});
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

struct RunResult {
    int status = -1;
    std::string output;
};

RunResult runToEnd(const std::string& arguments) {
    RunResult r;
    std::string command = std::string(X10SIM_PATH) + " " + arguments + " 2>&1 </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        r.output.append(buf, n);
    int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Sim, RefusesToReplaceARegularFile) {
    auto file =
        std::filesystem::temp_directory_path() / ("x10sim-file-" + std::to_string(::getpid()));
    std::ofstream(file) << "keep me";
    RunResult r = runToEnd("--interface cm11a --link " + file.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    std::filesystem::remove(file);
}

TEST(Sim, HelpAndVersionNeedNoDevice) {
    RunResult help = runToEnd("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("[Ports]"), std::string::npos);
    EXPECT_NE(help.output.find("COM1="), std::string::npos);
    EXPECT_NE(help.output.find("heard"), std::string::npos);
    RunResult version = runToEnd("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("x10sim", 0), 0u);
}

TEST(Sim, BadOptionsExitWithUsageError) {
    for (const char* args : {"--interface cm12", "--house Q", "--fault late", "--bogus", "--link"})
        EXPECT_EQ(runToEnd(args).status, 2) << args;
}

} // namespace
} // namespace domira::testing
