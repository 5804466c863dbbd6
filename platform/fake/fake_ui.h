#pragma once

#include "platform/ui_sink.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace domira::fake {

// Records what the logic shows and answers message boxes from a script (default: OK / No).
class FakeUi : public UiSink {
public:
    struct Box {
        std::string text, title;
        MsgIcon icon;
        MsgButtons buttons;
    };
    std::vector<Box> boxes;
    std::deque<MsgResult> answers;
    int beeps = 0;
    bool visible = false;
    int trayRebuilds = 0;
    int hides = 0;
    bool trayIconRemoved = false;
    bool helpClosed = false;
    std::vector<std::string> labels; // every text the status label took
    int screenW = 1920 * 15, screenH = 1080 * 15;
    int movedLeft = -1, movedTop = -1;
    // A desktop, where a box waits for its click; and what a test looks at while a box is up.
    bool desktop = true;
    std::function<void(const Box&)> whileShown;

    bool boxesWaitForAUser() override { return desktop; }

    MsgResult messageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) override {
        boxes.push_back({text, title, icon, buttons});
        if (whileShown)
            whileShown(boxes.back());
        if (!answers.empty()) {
            MsgResult r = answers.front();
            answers.pop_front();
            return r;
        }
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
    void beep() override { ++beeps; }
    bool configWindowVisible() override { return visible; }
    void hideConfigWindow() override {
        ++hides;
        visible = false;
    }
    void rebuildTrayMenu() override { ++trayRebuilds; }
    void panelChanged(int, const std::string&) override {}
    void statusLabelChanged(const std::string& text) override { labels.push_back(text); }
    void logChanged() override {}
    void removeTrayIcon() override { trayIconRemoved = true; }
    void closeHelp() override { helpClosed = true; }
    void moveConfigWindow(int left, int top) override {
        movedLeft = left;
        movedTop = top;
    }
    int screenWidth() override { return screenW; }
    int screenHeight() override { return screenH; }
};

} // namespace domira::fake
