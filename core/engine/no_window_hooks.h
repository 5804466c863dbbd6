#pragma once

#include "core/engine/startup.h"

namespace domira {

// The start sequence's window steps when the program runs without windows: there is no window
// to name, no page to select and no tray to put an icon in.
class NoWindowHooks final : public MainWindowHooks {
public:
    void setCaption(const std::string&) override {}
    void selectFirstTab() override {}
    void addTrayIcon() override {}
    void setTabCaptions(const std::string&) override {}
    void setupOptionControls() override {}
    void disableCommandBuilder() override {}
};

} // namespace domira
