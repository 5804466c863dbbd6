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
        int16_t marker;
        const char* line;
    };
    for (Row r : {Row{0, "03/07 04:05:09 [CP290] A1 ON"}, Row{1, "03/07 04:05:09 [CM11A] A1 ON"},
                  Row{2, "03/07 04:05:09 [CP10A] A1 ON"}, Row{-1, "03/07 04:05:09 [Domira] A1 ON"},
                  Row{-2, "03/07 04:05:09 [DDE] A1 ON"}, Row{7, "03/07 04:05:09A1 ON"}})
        EXPECT_EQ(FormatLogLine(at, r.marker, "A1 ON"), r.line);
}

TEST_F(Log, WritesWithTheCurrentTimeAndIgnoresEmptyTexts) {
    Write_Log(app, 1, "A1 ON");
    Write_Log(app, -1, "");
    ASSERT_EQ(app.lstLog.size(), 1u);
    EXPECT_EQ(app.lstLog.lines()[0], "11/11 14:03:27 [CM11A] A1 ON");
    EXPECT_EQ(app.panel(1), "");
}

TEST_F(Log, AFullLogDropsTheLineSaysSoAndResumesAfterClear) {
    for (size_t i = 0; i < TransmissionLog::Capacity; ++i)
        Write_Log(app, -1, "x");
    EXPECT_EQ(app.panel(1), "");
    Write_Log(app, -1, "one too many");
    EXPECT_EQ(app.lstLog.size(), TransmissionLog::Capacity);
    EXPECT_EQ(app.lstLog.lines().back(), "11/11 14:03:27 [Domira] x");
    EXPECT_EQ(app.panel(1), "Transmission Log is full, logging suspended...");
    app.lstLog.clear();
    Write_Log(app, -1, "again");
    EXPECT_EQ(app.lstLog.size(), 1u);
}

// What the program echoes to standard output: each line taken, as taken; none the full log drops.
TEST_F(Log, TheEchoSeesEveryLineTakenAndNoneDropped) {
    std::vector<std::string> echoed;
    app.lstLog.onAppend = [&echoed](const std::string& line) { echoed.push_back(line); };
    Write_Log(app, -2, "A1 ON;OK");
    Write_Log(app, -1, "");
    EXPECT_EQ(echoed, std::vector<std::string>{"11/11 14:03:27 [DDE] A1 ON;OK"});
    for (size_t i = 1; i < TransmissionLog::Capacity; ++i)
        Write_Log(app, -1, "x");
    Write_Log(app, -1, "one too many");
    EXPECT_EQ(echoed.size(), TransmissionLog::Capacity);
    EXPECT_EQ(echoed.back(), "11/11 14:03:27 [Domira] x");
}

TEST_F(Log, ClipboardTextEndsEveryLineWithCrLf) {
    EXPECT_EQ(app.lstLog.clipboardText(), "");
    Write_Log(app, -2, "SUSPEND;OK");
    EXPECT_EQ(app.lstLog.clipboardText(), "11/11 14:03:27 [DDE] SUSPEND;OK\r\n");
    Write_Log(app, -2, "UNSUSPEND;OK");
    EXPECT_EQ(app.lstLog.clipboardText(),
              "11/11 14:03:27 [DDE] SUSPEND;OK\r\n11/11 14:03:27 [DDE] UNSUSPEND;OK\r\n");
}

} // namespace
} // namespace domira::test
