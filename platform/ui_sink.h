#pragma once

#include <string>

namespace domira {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

// What the portable logic asks of the windows. The Qt shell implements it; tests script it.
class UiSink {
public:
    virtual ~UiSink() = default;
    // A modal message box; returns when the user closes it.
    virtual MsgResult messageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                 MsgButtons buttons) = 0;
    // Whether a box waits for someone to close it (a desktop), or answers at once (a log line).
    virtual bool boxesWaitForAUser() { return false; }
    virtual void beep() = 0;
    virtual bool configWindowVisible() = 0;
    virtual void hideConfigWindow() = 0;
    // The user command list changed: rebuild the tray menu's user entries from it.
    virtual void rebuildTrayMenu() = 0;
    // Model changes for whatever shows them.
    virtual void panelChanged(int panel, const std::string& text) = 0;
    virtual void statusLabelChanged(const std::string& text) = 0;
    virtual void logChanged() = 0;
    virtual void removeTrayIcon() = 0;
    virtual void closeHelp() = 0;
    // Configuration window geometry, in the layout's units (what the settings file stores).
    virtual void moveConfigWindow(int left, int top) = 0;
    virtual int screenWidth() = 0;
    virtual int screenHeight() = 0;
};

// A sink that shows nothing, answers every box with OK or No.
class NullUiSink : public UiSink {
public:
    MsgResult messageBox(const std::string&, const std::string&, MsgIcon, MsgButtons b) override {
        return b == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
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
    int screenWidth() override { return 1920 * 15; }
    int screenHeight() override { return 1080 * 15; }
};

} // namespace domira
