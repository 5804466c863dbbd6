#include "platform/qt/journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace domira {
namespace {

TEST(Journal, ALogLineSaysItsPriorityAndLosesItsSecondTimeStamp) {
    struct Row {
        const char* line;
        const char* journal;  // what goes to the journal
        const char* terminal; // what goes to a terminal or a file
    };
    for (Row r : {
             Row{"11/11 14:03:27 [Domira] Lamp~A~1~ON;OK", "<6>[Domira] Lamp~A~1~ON;OK",
                 "11/11 14:03:27 [Domira] Lamp~A~1~ON;OK"},
             Row{"11/11 14:03:27 [DDE] ~A~1~ON;Error  8005", "<3>[DDE] ~A~1~ON;Error  8005",
                 nullptr},
             Row{"01/02 03:04:05 [Domira] ~A~1~ON;Timed out waiting for response",
                 "<3>[Domira] ~A~1~ON;Timed out waiting for response", nullptr},
             Row{"01/02 03:04:05 [Domira] ~A~1~ON;No response from Interface",
                 "<3>[Domira] ~A~1~ON;No response from Interface", nullptr},
             Row{"01/02 03:04:05 [Domira] ~A~1~ON;aborted-CommPort Problem",
                 "<3>[Domira] ~A~1~ON;aborted-CommPort Problem", nullptr},
             Row{"01/02 03:04:05 [Domira] Clock Refresh;Checksum mismatch",
                 "<3>[Domira] Clock Refresh;Checksum mismatch", nullptr},
             Row{"01/02 03:04:05 [DDE] FOO;Invalid Directive", "<4>[DDE] FOO;Invalid Directive",
                 nullptr},
             Row{"01/02 03:04:05 [DDE] A~Q~ON; Syntax Error", "<4>[DDE] A~Q~ON; Syntax Error",
                 nullptr},
             // A description may hold a semicolon: the outcome is after the last one.
             Row{"01/02 03:04:05 [Domira] a;b~A~1~ON;OK", "<6>[Domira] a;b~A~1~ON;OK", nullptr},
             // Heard traffic has no outcome.
             Row{"01/02 03:04:05 [CM11A] A1 A:ON", "<6>[CM11A] A1 A:ON", nullptr},
             // Line breaks never split a journal line; a line without a stamp keeps all of it.
             Row{"01/02 03:04:05 [MQTT] two\r\nlines", "<6>[MQTT] two  lines",
                 "01/02 03:04:05 [MQTT] two  lines"},
             Row{"1/2 03:04:05 not a stamp", "<6>1/2 03:04:05 not a stamp", nullptr},
         }) {
        EXPECT_EQ(StandardOutputLine(r.line, true), r.journal);
        EXPECT_EQ(StandardOutputLine(r.line, false), r.terminal ? r.terminal : r.line);
    }
}

TEST(Journal, AnUnseenBoxHasThePriorityOfItsIcon) {
    EXPECT_EQ(BoxPriority(MsgIcon::Critical), Priority::Error);
    EXPECT_EQ(BoxPriority(MsgIcon::Exclamation), Priority::Warning);
    EXPECT_EQ(BoxPriority(MsgIcon::Question), Priority::Notice);
    EXPECT_EQ(BoxPriority(MsgIcon::Information), Priority::Info);
    EXPECT_EQ(PriorityPrefix(Priority::Error, true), "<3>");
    EXPECT_EQ(PriorityPrefix(Priority::Error, false), "");
}

// Only the stream systemd names is the journal: a terminal, a file or a pipe is not.
TEST(Journal, TheJournalStreamIsTheOneSystemdNames) {
    std::FILE* file = std::tmpfile();
    int fd = ::fileno(file);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    std::string named = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    std::string other = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + 1);
    ::setenv("JOURNAL_STREAM", named.c_str(), 1);
    EXPECT_TRUE(IsJournalStream(fd));
    ::setenv("JOURNAL_STREAM", other.c_str(), 1);
    EXPECT_FALSE(IsJournalStream(fd));
    ::setenv("JOURNAL_STREAM", "garbage", 1);
    EXPECT_FALSE(IsJournalStream(fd));
    ::unsetenv("JOURNAL_STREAM");
    EXPECT_FALSE(IsJournalStream(fd));
    std::fclose(file);
}

} // namespace
} // namespace domira
