#include "core/drivers/w800rf32/w800rf32_protocol.h"

#include <gtest/gtest.h>

#include <vector>

namespace domira::w800rf32 {
namespace {

using Bytes = std::vector<uint8_t>;

// Feeds bytes; returns the texts of the messages and how many bytes were dropped.
std::pair<std::vector<std::string>, int> Feed(Deframer& d, const Bytes& bytes) {
    std::vector<std::string> texts;
    int dropped = 0;
    for (uint8_t b : bytes) {
        auto r = d.push(b);
        if (r.message)
            texts.push_back(rf::RfText(*r.message));
        dropped += r.dropped;
    }
    return {texts, dropped};
}

// The four bytes as the receiver sends them, written out from the published X10 RF tables
// (house nibbles A=6 B=7 C=4 D=5 E=8 F=9 G=A H=B I=E J=F K=C L=D M=0 N=1 O=2 P=3; units 9..16
// set 0x04 of byte 0; byte 2 carries the unit in 0x10, 0x08, 0x40 and OFF in 0x20), each byte
// followed by its complement (a security id by its low nibble's), not made by any encoder.
TEST(W800rf32Protocol, TheBytesAsTheReceiverSendsThem) {
    struct Row {
        Bytes bytes;
        const char* meaning; // empty: no message
    };
    const std::vector<Row> rows = {
        {{0x60, 0x9F, 0x00, 0xFF}, "RF~A~1~ON~"},
        {{0x60, 0x9F, 0x20, 0xDF}, "RF~A~1~OFF~"},
        {{0x60, 0x9F, 0x10, 0xEF}, "RF~A~2~ON~"},
        {{0x40, 0xBF, 0x08, 0xF7}, "RF~C~3~ON~"},
        {{0x70, 0x8F, 0x38, 0xC7}, "RF~B~4~OFF~"},
        {{0x80, 0x7F, 0x40, 0xBF}, "RF~E~5~ON~"},
        {{0x90, 0x6F, 0x70, 0x8F}, "RF~F~6~OFF~"},
        {{0x50, 0xAF, 0x78, 0x87}, "RF~D~8~OFF~"},
        {{0x04, 0xFB, 0x00, 0xFF}, "RF~M~9~ON~"},
        {{0xA4, 0x5B, 0x38, 0xC7}, "RF~G~12~OFF~"},
        {{0xE4, 0x1B, 0x50, 0xAF}, "RF~I~14~ON~"},
        {{0x34, 0xCB, 0x58, 0xA7}, "RF~P~16~ON~"},
        {{0x24, 0xDB, 0x78, 0x87}, "RF~O~16~OFF~"},
        {{0x60, 0x9F, 0x98, 0x67}, "RF~A~DIM~"},
        {{0xD0, 0x2F, 0x88, 0x77}, "RF~L~BRIGHT~"},
        // Security sensors and remotes: id, id ^ 0x0F, function code, its complement.
        {{0x3F, 0x30, 0x04, 0xFB}, "RF~S3F~ALERT~"},
        {{0x3F, 0x30, 0x84, 0x7B}, "RF~S3F~NORMAL~"},
        {{0x1A, 0x15, 0x0C, 0xF3}, "RF~S1A~ALERT~"},
        {{0x1A, 0x15, 0x8D, 0x72}, "RF~S1A~NORMAL~LOW BATTERY~"},
        {{0xE2, 0xED, 0x26, 0xD9}, "RF~SE2~PANIC~"},
        {{0xE2, 0xED, 0x06, 0xF9}, "RF~SE2~ARM~"},
        {{0xE2, 0xED, 0x86, 0x79}, "RF~SE2~DISARM~"},
        // Failing a complement check, or no message at all.
        {{0x60, 0x9E, 0x00, 0xFF}, ""},
        {{0x60, 0x9F, 0x00, 0xFE}, ""},
        {{0x3F, 0x31, 0x04, 0xFB}, ""},
        {{0x3F, 0x30, 0x04, 0xFA}, ""},
        // A1 ON with every byte's bits reversed: what a reader that reverses them expects.
        {{0x06, 0xF9, 0x00, 0xFF}, ""},
    };
    for (const Row& row : rows) {
        Deframer d;
        auto [texts, dropped] = Feed(d, row.bytes);
        std::vector<std::string> expected;
        if (*row.meaning)
            expected.push_back(row.meaning);
        EXPECT_EQ(texts, expected) << testing::PrintToString(row.bytes);
    }
}

TEST(W800rf32Protocol, TheStreamCutIntoMessages) {
    const Bytes a1Off = {0x60, 0x9F, 0x20, 0xDF};
    const Bytes doorOpen = {0x3F, 0x30, 0x04, 0xFB};
    auto join = [](std::vector<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::string> texts;
        int dropped;
    };
    std::vector<Case> cases = {
        {"two messages back to back", join({a1Off, doorOpen}), {"RF~A~1~OFF~", "RF~S3F~ALERT~"}, 0},
        {"noise before a message", join({{0x55, 0x13}, a1Off}), {"RF~A~1~OFF~"}, 2},
        {"a message cut short, then a whole one",
         join({{0x60, 0x9F, 0x20}, a1Off}),
         {"RF~A~1~OFF~"},
         3},
        {"a message cut short", {0x60, 0x9F, 0x20}, {}, 0},
        {"nothing that fits", {1, 2, 3, 4, 5, 6}, {}, 3},
    };
    for (const Case& c : cases) {
        Deframer d;
        auto [texts, dropped] = Feed(d, c.stream);
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(dropped, c.dropped) << c.name;
    }
}

TEST(W800rf32Protocol, AGapStartsAfreshAndCountsWhatItGaveUp) {
    const Bytes a1Off = {0x60, 0x9F, 0x20, 0xDF};
    Deframer d;
    Feed(d, {a1Off[0], a1Off[1]});
    EXPECT_EQ(d.gap(), 2);
    EXPECT_EQ(Feed(d, a1Off).first, std::vector<std::string>{"RF~A~1~OFF~"});
}

// However long the garbage, the next good message is heard: the deframer never holds more than
// one message's bytes.
TEST(W800rf32Protocol, ResynchronisesAfterAnyNoise) {
    Deframer d;
    uint32_t seed = 12345;
    Bytes noise;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.push_back(static_cast<uint8_t>(seed >> 16));
    }
    Feed(d, noise);
    d.gap();
    EXPECT_EQ(Feed(d, {0x40, 0xBF, 0x08, 0xF7}).first, std::vector<std::string>{"RF~C~3~ON~"});
}

} // namespace
} // namespace domira::w800rf32
