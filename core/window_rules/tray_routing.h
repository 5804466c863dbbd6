#pragma once

#include <string>

namespace domira {

struct Domira;

// What the mouse did on the tray icon.
enum class TrayClick {
    None,
    LeftPress,
    LeftDoubleClick,
    RightPress,
    RightRelease,
    RightDoubleClick
};

enum class TrayAction { PopUp, Configure, AskUnload, BringToTop, Ignore };

struct TrayContext {
    bool suspended = false;
    bool rightClickToConfigure = false;
    bool shiftHeld = false;
    bool windowVisible = false;
};

// What a click on the icon does.
TrayAction RouteTrayMessage(TrayClick click, const TrayContext& context);

// Enabled state of the tray menu's entries as it pops up.
struct PopupEnabling {
    bool configure, unload, suspend, syncClocks, userEntries;
    bool operator==(const PopupEnabling&) const = default;
};

PopupEnabling PopupEnablingFor(bool windowVisible, bool suspendChecked);

inline constexpr const char* UnloadQuestion = "Unload Domira?";

// What the tray needs of the windows to carry an action out.
class TrayView {
public:
    virtual ~TrayView() = default;
    virtual void popUpMenu() = 0;
    virtual void openConfigWindow() = 0;
    virtual void bringConfigWindowToTop() = 0;
};

// A click on the icon: routed, then carried out. Shift on the configure path asks
// "Unload Domira?"; Yes ends the program.
void TrayMessage(Domira& app, TrayView& view, TrayClick click, bool shiftHeld);

} // namespace domira
