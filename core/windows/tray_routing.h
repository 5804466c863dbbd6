#pragma once

#include <string>

namespace domira {

struct Domira;

// Mouse message numbers the tray reports for the icon (the standard window message numbers).
namespace traymsg {
constexpr int LeftDown = 513;
constexpr int LeftDoubleClick = 515;
constexpr int RightDown = 516;
constexpr int RightUp = 517;
constexpr int RightDoubleClick = 518;
} // namespace traymsg

enum class TrayAction { PopUp, Configure, AskUnload, BringToTop, Ignore };

struct TrayContext {
    bool suspended = false;
    bool rightClickToConfigure = false;
    bool shiftHeld = false;
    bool windowVisible = false;
};

// What a mouse message on the icon does.
TrayAction RouteTrayMessage(int message, const TrayContext& context);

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

// A mouse message from the icon: routed, then carried out. Shift on the configure path asks
// "Unload Domira?"; Yes ends the program.
void TrayMessage(Domira& app, TrayView& view, int message, bool shiftHeld);

} // namespace domira
