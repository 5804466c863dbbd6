/*
 * Checks that a message box with nobody to answer it becomes a single line of text and a fixed
 * reply. Each row of the table goes through Unattended, which hands AnswerUnattended a temporary
 * file, reads back what was written there and returns it together with the answer.
 */
#include "platform/qt/console_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace domira {
namespace {

// What AnswerUnattended writes to a file, and what it answers.
struct Said {
    std::string line;
    MsgResult answer;
};

Said Unattended(const std::string& text, const std::string& title, MsgButtons buttons) {
    std::FILE* out = std::tmpfile();
    Said said{{}, AnswerUnattended(text, title, buttons, out)};
    // The stream stands at its end after the write; without the rewind the loop below would read
    // nothing.
    std::rewind(out);
    char buffer[512];
    // fgets stops at each newline, so the loop gathers everything written, and a second line would
    // show up as a mismatch.
    while (std::fgets(buffer, sizeof buffer, out))
        said.line += buffer;
    std::fclose(out);
    return said;
}

TEST(ConsoleUi, ABoxIsOneLineAndTheAnswerThatChangesNothing) {
    struct Row {
        const char* text;
        const char* title;
        MsgButtons buttons;
        const char* line;
        MsgResult answer;
    };
    for (Row r : {
             Row{"CommPort could not be opened: gone", "Domira ~ ERROR", MsgButtons::Ok,
                 "domira: Domira ~ ERROR: CommPort could not be opened: gone\n", MsgResult::Ok},
             Row{"Refresh Clock Display Now?", "Domira ~ QUESTION", MsgButtons::YesNo,
                 "domira: Domira ~ QUESTION: Refresh Clock Display Now? [answered No]\n",
                 MsgResult::No},
             // CR LF ends a line of a box; the journal gets one line.
             Row{"You must enable REFRESH CLOCK DISPLAY in Options\r\nto synchronize Clocks.\r\n",
                 "Domira ~ PROBLEM", MsgButtons::Ok,
                 "domira: Domira ~ PROBLEM: You must enable REFRESH CLOCK DISPLAY in Options to "
                 "synchronize Clocks.\n",
                 MsgResult::Ok},
         }) {
        Said said = Unattended(r.text, r.title, r.buttons);
        EXPECT_EQ(said.line, r.line);
        EXPECT_EQ(said.answer, r.answer) << r.text;
    }
}

} // namespace
} // namespace domira
