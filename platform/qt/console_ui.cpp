#include "platform/qt/console_ui.h"

#include "platform/qt/journal.h"

namespace domira {

namespace {

// Line breaks (CR LF in box texts) become blanks, so a box is one line of the journal.
std::string OneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

} // namespace

MsgResult AnswerUnattended(const std::string& text, const std::string& title, MsgButtons buttons,
                           std::FILE* out, const std::string& prefix) {
    bool question = buttons == MsgButtons::YesNo;
    std::fprintf(out, "%sdomira: %s: %s%s\n", prefix.c_str(), OneLine(title).c_str(),
                 OneLine(text).c_str(), question ? " [answered No]" : "");
    std::fflush(out);
    return question ? MsgResult::No : MsgResult::Ok;
}

MsgResult ConsoleUi::messageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                MsgButtons buttons) {
    return AnswerUnattended(text, title, buttons, stderr,
                            PriorityPrefix(BoxPriority(icon), IsJournalStream(2)));
}

} // namespace domira
