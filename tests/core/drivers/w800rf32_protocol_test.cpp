#include "core/drivers/w800rf32/w800rf32_protocol.h"

#include <gtest/gtest.h>

#include <vector>

namespace domira::w800rf32 {
namespace {

using Bytes = std::vector<uint8_t>;

// Feeds bytes; returns the texts of the messages and how many bytes were dropped.
std::pair<std::vector<std::string>, size_t> Feed(Deframer& d, const Bytes& bytes) {
    std::vector<std::string> texts;
    size_t dropped = 0;
    for (uint8_t b : bytes) {
        auto r = d.push(b);
        if (r.message)
            texts.push_back(rf::RfText(*r.message));
        dropped += r.dropped.size();
    }
    return {texts, dropped};
}

Bytes WireOf(const rf::RfBytes& b) {
    auto w = Wire(b);
    return Bytes(w.begin(), w.end());
}

TEST(W800rf32Protocol, WhatEachReceivedStreamMeans) {
    const Bytes a1Off = WireOf(*rf::EncodeStandard({0, 1, rf::RfFunction::Off}));
    const Bytes doorOpen = WireOf(rf::EncodeSecurity(0x3F, 0x04));
    EXPECT_EQ(a1Off, (Bytes{0x06, 0xF9, 0x04, 0xFB})); // each byte least significant bit first
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::string> texts;
        size_t dropped;
    };
    Bytes twoMessages = a1Off;
    twoMessages.insert(twoMessages.end(), doorOpen.begin(), doorOpen.end());
    Bytes afterNoise = {0x55, 0x13};
    afterNoise.insert(afterNoise.end(), a1Off.begin(), a1Off.end());
    std::vector<Case> cases = {
        {"one command", a1Off, {"RF~A~1~OFF~"}, 0},
        {"two messages back to back", twoMessages, {"RF~A~1~OFF~", "RF~S3F~ALERT~"}, 0},
        {"noise before a message", afterNoise, {"RF~A~1~OFF~"}, 2},
        {"a message cut short", {a1Off[0], a1Off[1], a1Off[2]}, {}, 0},
        {"nothing that fits", {1, 2, 3, 4, 5, 6}, {}, 3},
    };
    for (const Case& c : cases) {
        Deframer d;
        auto [texts, dropped] = Feed(d, c.stream);
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(dropped, c.dropped) << c.name;
    }
}

TEST(W800rf32Protocol, AGapStartsAfresh) {
    const Bytes a1Off = WireOf(*rf::EncodeStandard({0, 1, rf::RfFunction::Off}));
    Deframer d;
    Feed(d, {a1Off[0], a1Off[1]});
    d.gap();
    EXPECT_EQ(Feed(d, a1Off).first, std::vector<std::string>{"RF~A~1~OFF~"});
}

} // namespace
} // namespace domira::w800rf32
