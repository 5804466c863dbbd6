#include "core/window_rules/status_elision.h"

#include <gtest/gtest.h>

#include <vector>

namespace domira::test {
namespace {

// One unit per character, the ellipsis included, so the expected texts can be counted by eye.
int Characters(std::string_view text) {
    int n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

TEST(StatusElision, KeepsTheOutcomeAndCutsTheCommandInItsMiddle) {
    struct Row {
        std::string text;
        int width;
        std::string shown;
    };
    const std::vector<Row> rows = {
        {"Lamp~A~1~ON completed rc=0", 26, "Lamp~A~1~ON completed rc=0"},
        {"Lamp~A~1~ON completed rc=0", 40, "Lamp~A~1~ON completed rc=0"},
        {"Hall dimmer~A~ 3~DIM~8 completed rc=0", 30, "Hall di…3~DIM~8 completed rc=0"},
        {"Hall dimmer~A~ 3~DIM~8 completed rc=0", 36, "Hall dimme…A~ 3~DIM~8 completed rc=0"},
        {"Lamp~A~1~ON completed rc=-1", 20, "La…N completed rc=-1"},
        {"Hall~A~1~ON completed rc=100", 18, "… completed rc=100"},
        {"Hall dimmer~A~ 3~DIM~8  in Progress...", 25, "Hall…IM~8  in Progress..."},
        // A description that holds the mark: the last one is the outcome.
        {"x completed rc=0~A~1~ON completed rc=99", 22, "x c…ON completed rc=99"},
        // No outcome: the start and the end of the text stay.
        {"Processing incoming transmission ...done", 20, "Processing…n ...done"},
        // The outcome alone does not fit: the text is cut at its end.
        {"Lamp~A~1~ON completed rc=0", 10, "Lamp~A~1~…"},
        {"Lamp~A~1~ON completed rc=0", 0, "…"},
        {"x", 0, "…"},
        // Nothing to show draws nothing, whatever the width.
        {"", 0, ""},
        {"", -8, ""},
        // Characters of more than one byte stay whole.
        {"Küche~A~1~ON completed rc=0", 20, "Kü…ON completed rc=0"},
        {"Küche~A~1~ON completed rc=0", 3, "Kü…"},
    };
    for (const Row& r : rows) {
        const std::string shown = ElideStatusText(r.text, r.width, Characters);
        EXPECT_EQ(shown, r.shown) << r.text << " in " << r.width;
        if (r.width > 0) {
            EXPECT_LE(Characters(shown), r.width) << r.text;
        }
    }
}

TEST(StatusElision, UsesTheMeasureGivenForProportionalText) {
    // Wide capitals: fewer of them fit, and the rule still fills the width it has.
    auto measure = [](std::string_view text) {
        int w = 0;
        for (char c : text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                w += (c >= 'A' && c <= 'Z') ? 3 : 1;
        return w;
    };
    const std::string shown = ElideStatusText("WWWWWWWWWW completed rc=0", 24, measure);
    EXPECT_EQ(shown, "W…W completed rc=0"); // 3 + 1 + 3 + 15 of 24; a third W needs 25
}

} // namespace
} // namespace domira::test
