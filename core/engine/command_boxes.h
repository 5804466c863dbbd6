#pragma once

#include "platform/ui_sink.h"

#include <string>
#include <vector>

namespace domira {

class StatusBoard;

inline constexpr const char* OptionsHoldText = "paused: the Options page is open on the desktop";
inline constexpr const char* BoxHoldText = "paused: a message box is open on the desktop";

// The windows as the service loop's work sees them. A box that only informs (OK alone), raised
// while a command or incoming traffic is being worked on, waits until that work has told its
// outcome: its caller is not kept waiting for a click. It is then shown while the loop is still
// busy, so the queue waits for the desktop user as before, and the status board says why.
// Everything else goes straight to the windows.
class CommandBoxes : public UiSink {
public:
    explicit CommandBoxes(UiSink& ui) : ui_(ui) {}

    // From now on boxes that only inform wait for showHeld().
    void hold() { holding_ = true; }
    // Shows the boxes held since hold(), one after the other, and stops holding.
    void showHeld(StatusBoard& status);

    MsgResult messageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) override;
    bool boxesWaitForAUser() override { return ui_.boxesWaitForAUser(); }
    void beep() override { ui_.beep(); }
    bool configWindowVisible() override { return ui_.configWindowVisible(); }
    void hideConfigWindow() override { ui_.hideConfigWindow(); }
    void rebuildTrayMenu() override { ui_.rebuildTrayMenu(); }
    void panelChanged(int panel, const std::string& text) override {
        ui_.panelChanged(panel, text);
    }
    void statusLabelChanged(const std::string& text) override { ui_.statusLabelChanged(text); }
    void logChanged() override { ui_.logChanged(); }
    void removeTrayIcon() override { ui_.removeTrayIcon(); }
    void closeHelp() override { ui_.closeHelp(); }
    void moveConfigWindow(int left, int top) override { ui_.moveConfigWindow(left, top); }
    int screenWidth() override { return ui_.screenWidth(); }
    int screenHeight() override { return ui_.screenHeight(); }

private:
    struct Box {
        std::string text, title;
        MsgIcon icon;
    };
    UiSink& ui_;
    bool holding_ = false;
    std::vector<Box> held_;
};

} // namespace domira
