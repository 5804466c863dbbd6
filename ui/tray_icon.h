#pragma once

#include "core/window_rules/tray_routing.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include <vector>

class QAction;

namespace domira {

struct Domira;
class ConfigWindow;

// The click that a tray activation stands for; None for none. The tray reports a left press as
// Trigger and a double-click as DoubleClick. It reports one Context for a whole right click,
// which stands for the release in the normal state and for the press while suspended, the click
// each state acts on.
TrayClick TrayMessageFor(QSystemTrayIcon::ActivationReason reason, bool suspended);

// The icon in the notification area and its menu mnuX10: the user entries, then
// "Synchronize Clocks", "Configure" (the default entry), "Suspend" and "Unload".
class TrayIcon : public QObject, public TrayView {
public:
    TrayIcon(Domira& app, ConfigWindow& window);
    ~TrayIcon() override;

    // Adds the icon; without a tray the program runs on without one.
    void add();
    void remove();
    // mnuUserCommand from Domira::trayCaptions.
    void rebuildUserEntries();
    // The enabled states and the check mark, as the menu pops up.
    void prepareMenu();

    QMenu& menu() { return mnuX10_; }
    const std::vector<QAction*>& userEntries() const { return mnuUserCommand_; }
    QAction* syncClocks() const { return mnuSyncClocks_; }
    QAction* configure() const { return mnuConfigure_; }
    QAction* suspend() const { return mnuSuspend_; }
    QAction* unload() const { return mnuClose_; }

    // TrayView
    void popUpMenu() override;
    void openConfigWindow() override;
    void bringConfigWindowToTop() override;

private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    Domira& app_;
    ConfigWindow& window_;
    QSystemTrayIcon icon_;
    QMenu mnuX10_;
    QMenu syncMenu_;
    std::vector<QAction*> mnuUserCommand_;
    QAction* userSeparator_ = nullptr;
    QAction* mnuSyncClocks_ = nullptr;
    QAction* mnuConfigure_ = nullptr;
    QAction* mnuSuspend_ = nullptr;
    QAction* mnuClose_ = nullptr;
};

} // namespace domira
