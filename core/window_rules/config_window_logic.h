#pragma once

#include <string>

namespace domira {

struct Domira;

// Pages of the configuration window, by the index the tab control reports and takes.
namespace page {
constexpr int MenuBuilder = 0;
constexpr int Log = 1;
constexpr int Options = 2;
constexpr int About = 3;
} // namespace page

// What the configuration window's rules need of the window and its pages.
class ConfigWindowView {
public:
    virtual ~ConfigWindowView() = default;
    virtual int currentPage() const = 0;
    // Selects a page without running the page-change rules (the caller has run them).
    virtual void showPage(int index) = 0;
    virtual bool pageEnabled(int index) const = 0;
    virtual void setPageEnabled(int index, bool on) = 0;
    // The menu builder's part of opening: slider maximum, list reload, selection action.
    virtual void menuBuilderOpening() = 0;
    // userCommands was set back: the menu builder shows it again.
    virtual void menuBuilderReload() = 0;
    virtual void applyOptions() = 0; // applySettings
    virtual void resetOptions() = 0; // showSettings
    virtual void setAboutText(const std::string& text) = 0;
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    virtual void openHelp(const std::string& path) = 0;
};

// "Configure": opens the window on page 0.
void OpenConfigWindow(Domira& app, ConfigWindowView& view);

// Before the tab control changes from oldPage to newPage. Returns the cancel flag: true keeps
// the old page.
bool BeforePageChange(Domira& app, ConfigWindowView& view, int oldPage, int newPage);

// Selects a page under the page-change rules; false when the change was refused.
bool SelectPage(Domira& app, ConfigWindowView& view, int index);

// The buttons under the window's pages.
enum class WindowButton { Ok, Cancel, Help };
void WindowButtonClick(Domira& app, ConfigWindowView& view, WindowButton button);

// The lines of the About page, each ended by CR LF: the program and its build, then the model
// of the interface in use when one is given.
std::string AboutText(const std::string& interfaceModel = {});
void ShowAboutText(ConfigWindowView& view, const std::string& interfaceModel);

inline constexpr const char* SuspendingText = "Suspending Interface Communications...";
inline constexpr const char* ResumingText = "Resuming Interface Communications...";
inline constexpr const char* SyncInProgressText = "Interface Clock Synchronization in Progress!";

} // namespace domira
