#include "platform/qt/console_ui.h"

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
                           std::FILE* out) {
    bool question = buttons == MsgButtons::YesNo;
    std::fprintf(out, "domira: %s: %s%s\n", OneLine(title).c_str(), OneLine(text).c_str(),
                 question ? " [answered No]" : "");
    std::fflush(out);
    return question ? MsgResult::No : MsgResult::Ok;
}

MsgResult ConsoleUi::messageBox(const std::string& text, const std::string& title, MsgIcon,
                                MsgButtons buttons) {
    return AnswerUnattended(text, title, buttons);
}

} // namespace domira
