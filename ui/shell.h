#pragma once

#include "core/engine/startup.h"
#include "platform/ui_sink.h"

#include <memory>

namespace domira {

struct Domira;
class ConfigWindow;
class TrayIcon;

// The windows of the program: the tray icon and its menu, the configuration window with its
// pages and status bar. It is what the portable logic sees as its UiSink and what the start
// sequence calls for its window steps.
//
// Made before the Domira record (whose platform refers to it) and attached to it after, so the
// windows are built on the record they show.
class Shell : public UiSink, public MainWindowHooks {
public:
    Shell();
    ~Shell() override;
    void attach(Domira& app);

    // Tests answer the message boxes (and count the beeps) through another sink.
    void answerBoxesWith(UiSink* boxes) { boxes_ = boxes; }

    ConfigWindow* window() const { return window_.get(); }
    TrayIcon* tray() const { return tray_.get(); }

    // UiSink
    bool boxesWaitForAUser() override;
    MsgResult messageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) override;
    void beep() override;
    bool configWindowVisible() override;
    void hideConfigWindow() override;
    void rebuildTrayMenu() override;
    void panelChanged(int panel, const std::string& text) override;
    void statusLabelChanged(const std::string& text) override;
    void logChanged() override;
    void removeTrayIcon() override;
    void closeHelp() override;
    void moveConfigWindow(int leftTwips, int topTwips) override;
    int screenWidth() override;
    int screenHeight() override;

    // MainWindowHooks
    void setCaption(const std::string& caption) override;
    void selectFirstTab() override;
    void addTrayIcon() override;
    void setTabCaptions(const std::string& captions) override;
    void setupOptionControls() override;
    void disableCommandBuilder() override;

private:
    std::unique_ptr<ConfigWindow> window_;
    std::unique_ptr<TrayIcon> tray_;
    UiSink* boxes_ = nullptr;
};

// Runs the program on its events; never returns. The exit sequence normally ends the process
// from inside the loop, but the desktop's session manager ends it at logout by telling the
// application to quit: that end too takes the exit sequence, so the settings are saved.
[[noreturn]] void RunEvents(Domira& app);

// A modal message box with the given title, text, icon and buttons. CR LF ends a line. It waits
// for a user: where none can see it, Shell::messageBox answers unattended instead.
MsgResult ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons);

} // namespace domira
