#include "core/drivers/cm15a/cm15a_protocol.h"
#include "core/modules/levels.h"

#include <gtest/gtest.h>

#include <vector>

namespace domira::cm15a {
namespace {

using Bytes = std::vector<uint8_t>;

PowerLineEvent ExtendedB3(int data, int command) {
    PowerLineEvent e = PowerLineEvent::functionFor(1, x10::ExtendedCode);
    e.extendedUnit = 2;
    e.extendedData = static_cast<int>(data);
    e.extendedCommand = static_cast<int>(command);
    return e;
}

// What goes out for each command.
TEST(Cm15aProtocol, WhatIsSentForEachCommand) {
    struct Case {
        const char* name;
        std::optional<Frame> frame;
        std::optional<Bytes> bytes;
    };
    std::vector<Case> cases = {
        {"address A1", AddressFrame(0, 0), Bytes{0x04, 0x66}},
        {"address B3", AddressFrame(1, 2), Bytes{0x04, 0xE2}},
        {"address P16", AddressFrame(15, 15), Bytes{0x04, 0xCC}},
        {"A ON", FunctionFrame(0, x10::On, -1), Bytes{0x06, 0x62}},
        {"B DIM by 4", FunctionFrame(1, x10::Dim, 4), Bytes{0x26, 0xE4}},
        {"A BRIGHT by 22", FunctionFrame(0, x10::Bright, 22), Bytes{0xB6, 0x65}},
        {"A ALL Units OFF", FunctionFrame(0, x10::AllUnitsOff, -1), Bytes{0x06, 0x60}},
        {"A ALL Lights ON", FunctionFrame(0, x10::AllLightsOn, -1), Bytes{0x06, 0x61}},
        {"A STATUS REQUEST", FunctionFrame(0, x10::StatusRequest, -1), Bytes{0x06, 0x6F}},
        {"extended B3 preset 31", ExtendedFrame(1, 2, 0x1F, 0x31),
         Bytes{0x07, 0xE7, 0x02, 0x1F, 0x31}},
        {"RF A1 OFF", RfFrame({0, 1, rf::RfFunction::Off}),
         Bytes{0xEB, 0x20, 0x60, 0x9F, 0x20, 0xDF}},
        {"house out of range", AddressFrame(16, 0), std::nullopt},
        {"unit out of range", AddressFrame(0, -1), std::nullopt},
        {"too many dim steps", FunctionFrame(0, x10::Dim, 23), std::nullopt},
        {"RF unit 17", RfFrame({0, 17, rf::RfFunction::On}), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.frame, c.bytes) << c.name;
}

TEST(Cm15aProtocol, ClockFrame) {
    LocalDateTime t;
    t.hour = 13;
    t.minute = 5;
    t.second = 9;
    t.weekday = 3; // Tuesday
    t.yearDay = 300;
    EXPECT_EQ(ClockFrame(t, 0), (Bytes{0x9B, 9, 65, 6, 44, 0x84, 0x60, 0x00}));
}

// What each received frame means.
TEST(Cm15aProtocol, WhatEachReceivedFrameMeans) {
    using K = Received::Kind;
    struct Case {
        const char* name;
        Bytes frame;
        K kind;
        std::vector<PowerLineEvent> events;
        std::string text;
    };
    std::vector<Case> cases = {
        {"ready", {0x55}, K::Ready, {}, ""},
        {"clock wanted", {0xA5}, K::ClockRequest, {}, ""},
        {"heard A1",
         {0x5A, 0x02, 0x00, 0x66},
         K::PowerLine,
         {PowerLineEvent::address(0, 0)},
         "A~1~"},
        {"heard A ON",
         {0x5A, 0x02, 0x01, 0x62},
         K::PowerLine,
         {PowerLineEvent::functionFor(0, x10::On)},
         "A~ON~"},
        {"heard A BRIGHT 2",
         {0x5A, 0x03, 0x02, 0x16, 0x65},
         K::PowerLine,
         {PowerLineEvent::functionFor(0, x10::Bright, AmountOfSteps(2))},
         "A~BRIGHT~2~"},
        {"heard extended B3",
         {0x5A, 0x05, 0x08, 0x31, 0x21, 0x02, 0xE7},
         K::PowerLine,
         {ExtendedB3(0x21, 0x31)},
         "B~3~Extended Code~33~49~"},
        {"RF A1 OFF", {0x5D, 0x20, 0x60, 0x9F, 0x20, 0xDF}, K::Rf, {}, "RF~A~1~OFF~"},
        {"RF repeated report byte",
         {0x5D, 0x5D, 0x20, 0x60, 0x9F, 0x00, 0xFF},
         K::Rf,
         {},
         "RF~A~1~ON~"},
        {"RF door open",
         {0x5D, 0x29, 0x3F, 0x30, 0x04, 0xFB, 0x00, 0x00},
         K::Rf,
         {},
         "RF~S3F~ALERT~"},
        {"size disagrees",
         {0x5A, 0x03, 0x00, 0x66},
         K::Unknown,
         {},
         "Undecoded transmission: 90 3 0 102"},
        {"RF bad complement",
         {0x5D, 0x20, 0x60, 0x9E, 0x20, 0xDF},
         K::Unknown,
         {},
         "Undecoded transmission: 93 32 96 158 32 223"},
        {"unknown first byte", {0x11, 0x22}, K::Unknown, {}, "Undecoded transmission: 17 34"},
        {"empty", {}, K::Unknown, {}, "Undecoded transmission:"},
        {"a report of nothing", {0x5A, 0x00}, K::Unknown, {}, "Undecoded transmission: 90 0"},
    };
    for (const Case& c : cases) {
        Received r = Decode(c.frame);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.events, c.events) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.rf.has_value(), c.kind == K::Rf) << c.name;
    }
}

} // namespace
} // namespace domira::cm15a
