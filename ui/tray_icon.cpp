#include "ui/tray_icon.h"

#include "core/commands/user_commands.h"
#include "core/engine/command_interface.h"
#include "core/engine/domira.h"
#include "core/engine/service_loop.h"
#include "core/engine/startup.h"
#include "ui/config_window.h"

#include <QCursor>
#include <QGuiApplication>

#include <cstdio>

namespace domira {

namespace {

QIcon ProgramIcon() {
    QIcon icon;
    for (const char* size : {"16", "32", "48"})
        icon.addFile(QString(":/domira/domira-%1.png").arg(size));
    return icon;
}

// A caption is shown as the user wrote it: "&" marks no shortcut here.
QString MenuText(const std::string& caption) {
    return QString::fromStdString(caption).replace('&', "&&");
}

} // namespace

TrayClick TrayMessageFor(QSystemTrayIcon::ActivationReason reason, bool suspended) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return TrayClick::LeftPress;
    case QSystemTrayIcon::DoubleClick:
        return TrayClick::LeftDoubleClick;
    case QSystemTrayIcon::Context:
        return suspended ? TrayClick::RightPress : TrayClick::RightRelease;
    default:
        return TrayClick::None;
    }
}

TrayIcon::TrayIcon(Domira& app, ConfigWindow& window) : app_(app), window_(window) {
    mnuX10_.setObjectName("mnuX10");
    mnuX10_.setTitle("X10_Menu");
    // A pop-up's name is what a screen reader says as it opens.
    mnuX10_.setAccessibleName("Domira");
    mnuX10_.setAccessibleDescription("The user commands and the program's own entries");
    userSeparator_ = mnuX10_.addSeparator();
    syncMenu_.setTitle("Synchronize Clocks");
    syncMenu_.setAccessibleName("Synchronize Clocks");
    QAction* sync = syncMenu_.addAction("Interface Clock (Use PC Time)");
    QAction* syncPC = syncMenu_.addAction("PC Clock (Use Interface Time)");
    mnuSyncClocks_ = mnuX10_.addMenu(&syncMenu_);
    mnuX10_.addSeparator();
    mnuConfigure_ = mnuX10_.addAction("Configure");
    mnuX10_.setDefaultAction(mnuConfigure_);
    mnuX10_.addSeparator();
    mnuSuspend_ = mnuX10_.addAction("Suspend");
    mnuSuspend_->setCheckable(true);
    mnuClose_ = mnuX10_.addAction("Unload");

    connect(sync, &QAction::triggered, this, [this] { QueueInterfaceClockSync(app_); });
    connect(syncPC, &QAction::triggered, this, [this] { QueuePcClockSync(app_); });
    connect(mnuConfigure_, &QAction::triggered, this, [this] { openConfigWindow(); });
    connect(mnuSuspend_, &QAction::triggered, this, [this] {
        ToggleSuspend(app_);
        mnuSuspend_->setChecked(app_.suspendChecked);
    });
    connect(mnuClose_, &QAction::triggered, this, [this] { UnloadRequest(app_); });

    icon_.setIcon(ProgramIcon());
    icon_.setToolTip("Domira");
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) { activated(r); });
    rebuildUserEntries();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::add() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::fprintf(stderr, "domira: no system tray found; running without a tray icon\n");
        // Offscreen there is never a tray to wait for.
        if (QGuiApplication::platformName() == "offscreen")
            return;
    }
    // On a desktop the icon is shown all the same: a tray that starts later takes it.
    icon_.show();
}

void TrayIcon::remove() {
    icon_.hide();
}

void TrayIcon::rebuildUserEntries() {
    const auto& captions = app_.userCommands.trayCaptions;
    while (mnuUserCommand_.size() > captions.size()) {
        delete mnuUserCommand_.back();
        mnuUserCommand_.pop_back();
    }
    while (mnuUserCommand_.size() < captions.size()) {
        int index = static_cast<int>(mnuUserCommand_.size());
        auto* entry = new QAction(&mnuX10_);
        connect(entry, &QAction::triggered, this, [this, index] {
            UserCommandClick(app_.userCommands, app_.commandQueue, app_.platform.ui, index);
        });
        mnuX10_.insertAction(userSeparator_, entry);
        mnuUserCommand_.push_back(entry);
    }
    for (size_t i = 0; i < captions.size(); ++i)
        mnuUserCommand_[i]->setText(MenuText(captions[i]));
}

void TrayIcon::prepareMenu() {
    mnuSuspend_->setChecked(app_.suspendChecked);
    PopupEnabling on = PopupEnablingFor(window_.isVisible(), app_.suspendChecked);
    mnuConfigure_->setEnabled(on.configure);
    mnuClose_->setEnabled(on.unload);
    mnuSuspend_->setEnabled(on.suspend);
    mnuSyncClocks_->setEnabled(on.syncClocks);
    for (QAction* entry : mnuUserCommand_)
        entry->setEnabled(on.userEntries);
}

void TrayIcon::popUpMenu() {
    prepareMenu();
    // Returns when the menu closes; the chosen entry has run by then.
    mnuX10_.exec(QCursor::pos());
}

void TrayIcon::openConfigWindow() {
    window_.configure();
}

void TrayIcon::bringConfigWindowToTop() {
    window_.raise();
    window_.activateWindow();
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason) {
    TrayClick message = TrayMessageFor(reason, app_.state.suspended);
    if (message == TrayClick::None)
        return;
    bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    TrayMessage(app_, *this, message, shift);
}

} // namespace domira
