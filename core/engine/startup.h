#pragma once

#include "core/engine/window_geometry.h"

#include <string>

namespace domira {

struct Domira;

// The window-side steps of the start sequence, supplied by the shell (tests record them).
class MainWindowHooks {
public:
    virtual ~MainWindowHooks() = default;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void selectFirstTab() = 0;
    virtual void addTrayIcon() = 0;
    virtual void setTabCaptions(const std::string& captions) = 0;
    virtual void setupOptionControls() = 0;   // showSettings
    virtual void disableCommandBuilder() = 0; // enableCommandBuilder(false)
};

// The main start sequence; programDirectory is the folder of the program file.
void MainStartSequence(Domira& app, MainWindowHooks& window, const std::string& programDirectory);

// Places a window of the given size (layout units) in the middle of the screen, 100 units from
// the edges when it does not fit. Returns where it went.
WindowPosition CentreWindow(Domira& app, int width, int height);

// Unload request: the exit sequence. Never returns.
[[noreturn]] void UnloadRequest(Domira& app);
[[noreturn]] void ExitSequence(Domira& app);

// Pending-termination check, every 2500 ms once armed.
void ExitTimerTick(Domira& app);

constexpr int ConfigWindowWidth = 7680;
constexpr int ConfigWindowHeight = 6000;
constexpr int SplashWidth = 4815;
constexpr int SplashHeight = 1860;
constexpr int SplashMs = 4000;
constexpr int TerminationCheckMs = 2500;

} // namespace domira
