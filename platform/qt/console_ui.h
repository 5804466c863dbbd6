#pragma once

#include "platform/ui_sink.h"

#include <cstdio>
#include <string>

namespace domira {

// A message box nobody will see: one line on `out` with its title and text, and the answer that
// changes nothing (OK, or No to a question), so no command ever waits for a person. The line
// starts with prefix (the journal's priority, or nothing).
MsgResult AnswerUnattended(const std::string& text, const std::string& title, MsgButtons buttons,
                           std::FILE* out = stderr, const std::string& prefix = {});

// What the core shows, for a program without windows (domira --headless): message boxes become
// lines on standard error, everything else has nobody to show it to (and the geometry the
// settings keep stays that of a common screen).
class ConsoleUi : public NullUiSink {
public:
    MsgResult messageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) override;
};

} // namespace domira
