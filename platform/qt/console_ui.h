#pragma once

#include "platform/ui_sink.h"

#include <cstdio>
#include <string>

namespace domira {

// A message box nobody will see: one line on `out` with its title and text, and the answer that
// changes nothing (OK, or No to a question), so no command ever waits for a person.
MsgResult AnswerUnattended(const std::string& text, const std::string& title, MsgButtons buttons,
                           std::FILE* out = stderr);

// What the core shows, for a program without windows (domira --headless): message boxes become
// lines on standard error, everything else has nobody to show it to.
class ConsoleUi : public UiSink {
public:
    MsgResult messageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) override;
    void beep() override {}
    bool configWindowVisible() override { return false; }
    void hideConfigWindow() override {}
    void rebuildTrayMenu() override {}
    void panelChanged(int, const std::string&) override {}
    void statusLabelChanged(const std::string&) override {}
    void logChanged() override {}
    void removeTrayIcon() override {}
    void closeHelp() override {}
    void moveConfigWindow(int, int) override {}
    // The geometry the settings keep stays that of a common screen.
    int screenWidthTwips() override { return 1920 * 15; }
    int screenHeightTwips() override { return 1080 * 15; }
};

} // namespace domira
