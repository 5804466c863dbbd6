#include "engine_world.h"

#include "core/engine/transmission_log.h"

#include <gtest/gtest.h>

namespace domira::test {
namespace {

struct Log : EngineWorld, ::testing::Test {};

TEST_F(Log, LineFormIsStampTagText) {
    LocalDateTime at;
    at.month = 3;
    at.day = 7;
    at.hour = 4;
    at.minute = 5;
    at.second = 9;
    struct Row {
        int marker;
        const char* line;
    };
    for (Row r : {Row{0, "03/07 04:05:09 [CP290] A1 ON"}, Row{1, "03/07 04:05:09 [CM11A] A1 ON"},
                  Row{2, "03/07 04:05:09 [CP10A] A1 ON"}, Row{-1, "03/07 04:05:09 [Domira] A1 ON"},
                  Row{-2, "03/07 04:05:09 [DDE] A1 ON"}, Row{7, "03/07 04:05:09A1 ON"}})
        EXPECT_EQ(FormatLogLine(at, static_cast<LogSource>(r.marker), "A1 ON"), r.line);
}

TEST_F(Log, WritesWithTheCurrentTimeAndIgnoresEmptyTexts) {
    app.transmissionLog.write(LogSource::Cm11a, "A1 ON");
    app.transmissionLog.write(LogSource::Program, "");
    ASSERT_EQ(app.transmissionLog.size(), 1u);
    EXPECT_EQ(app.transmissionLog.lines()[0], "11/11 14:03:27 [CM11A] A1 ON");
    EXPECT_EQ(app.status.panel(1), "");
}

TEST_F(Log, ControlBytesFromOutsideShowAsHexWholeLine) {
    using namespace std::string_literals;
    struct Row {
        std::string text;
        const char* shown;
    } rows[] = {
        {"A~1~ON\x1b[31m;OK", "A~1~ON\\x1b[31m;OK"},
        {"A~1~ON\0 hidden"s, "A~1~ON\\x00 hidden"},
        {"line\r\nforged", "line\\x0d\\x0aforged"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\x9b2J"},                                   // CSI as UTF-8
        {"caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0"}, // letters and a no-break space stay
        {"\xc2", "\xc2"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ShownText(r.text), r.shown) << r.shown;
    app.transmissionLog.write(LogSource::Web, "X\0Y"s);
    EXPECT_EQ(app.transmissionLog.lines().back(), "11/11 14:03:27 [Web] X\\x00Y");
}

TEST_F(Log, AFullLogDropsTheLineSaysSoAndResumesAfterClear) {
    for (size_t i = 0; i < TransmissionLog::Capacity; ++i)
        app.transmissionLog.write(LogSource::Program, "x");
    EXPECT_EQ(app.status.panel(1), "");
    app.transmissionLog.write(LogSource::Program, "one too many");
    EXPECT_EQ(app.transmissionLog.size(), TransmissionLog::Capacity);
    EXPECT_EQ(app.transmissionLog.lines().back(), "11/11 14:03:27 [Domira] x");
    EXPECT_EQ(app.status.panel(1), "Transmission Log is full, logging suspended...");
    app.transmissionLog.clear();
    app.transmissionLog.write(LogSource::Program, "again");
    EXPECT_EQ(app.transmissionLog.size(), 1u);
}

// What the program echoes to standard output: each line taken, as taken; none the full log drops.
TEST_F(Log, TheEchoSeesEveryLineTakenAndNoneDropped) {
    std::vector<std::string> echoed;
    app.transmissionLog.onAppend = [&echoed](const std::string& line) { echoed.push_back(line); };
    app.transmissionLog.write(LogSource::Bus, "A1 ON;OK");
    app.transmissionLog.write(LogSource::Program, "");
    EXPECT_EQ(echoed, std::vector<std::string>{"11/11 14:03:27 [DDE] A1 ON;OK"});
    for (size_t i = 1; i < TransmissionLog::Capacity; ++i)
        app.transmissionLog.write(LogSource::Program, "x");
    app.transmissionLog.write(LogSource::Program, "one too many");
    EXPECT_EQ(echoed.size(), TransmissionLog::Capacity);
    EXPECT_EQ(echoed.back(), "11/11 14:03:27 [Domira] x");
}

// Headless the log is a stream for the journal: it never stops, and keeps the newest lines.
TEST_F(Log, AStreamNeverFillsAndKeepsTheNewestLines) {
    std::vector<std::string> echoed;
    app.transmissionLog.onAppend = [&echoed](const std::string& line) { echoed.push_back(line); };
    app.transmissionLog.keepAsStream();
    constexpr size_t Lines = 3 * TransmissionLog::Capacity;
    for (size_t i = 0; i < Lines; ++i)
        app.transmissionLog.write(LogSource::Program, std::to_string(i));
    EXPECT_EQ(echoed.size(), Lines);
    EXPECT_LE(app.transmissionLog.size(), TransmissionLog::Capacity);
    EXPECT_EQ(app.transmissionLog.lines().back(),
              "11/11 14:03:27 [Domira] " + std::to_string(Lines - 1));
    EXPECT_EQ(app.status.panel(1), "");
}

TEST_F(Log, ClipboardTextEndsEveryLineWithCrLf) {
    EXPECT_EQ(app.transmissionLog.clipboardText(), "");
    app.transmissionLog.write(LogSource::Bus, "SUSPEND;OK");
    EXPECT_EQ(app.transmissionLog.clipboardText(), "11/11 14:03:27 [DDE] SUSPEND;OK\r\n");
    app.transmissionLog.write(LogSource::Bus, "UNSUSPEND;OK");
    EXPECT_EQ(app.transmissionLog.clipboardText(),
              "11/11 14:03:27 [DDE] SUSPEND;OK\r\n11/11 14:03:27 [DDE] UNSUSPEND;OK\r\n");
}

} // namespace
} // namespace domira::test
