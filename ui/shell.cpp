#include "ui/shell.h"

#include "core/engine/domira.h"
#include "platform/qt/console_ui.h"
#include "ui/config_window.h"
#include "ui/log_page.h"
#include "ui/menu_builder_page.h"
#include "ui/options_page.h"
#include "ui/screen_units.h"
#include "ui/status_bar.h"
#include "ui/tray_icon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace domira {

namespace {

QMessageBox::Icon BoxIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgResult ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) {
    QString shown = QString::fromStdString(text);
    shown.replace("\r\n", "\n");
    QMessageBox box(BoxIcon(icon), QString::fromStdString(title), shown);
    box.setTextFormat(Qt::PlainText);
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    int answer = box.exec();
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    return answer == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
}

void RunEvents(Domira& app) {
    QApplication::exec();
    ExitSequence(app);
}

Shell::Shell() = default;
Shell::~Shell() = default;

void Shell::attach(Domira& app) {
    window_ = std::make_unique<ConfigWindow>(app);
    tray_ = std::make_unique<TrayIcon>(app, *window_);
    QApplication::setWindowIcon(QIcon(":/domira/domira-32.png"));
}

MsgResult Shell::messageBox(const std::string& text, const std::string& title, MsgIcon icon,
                            MsgButtons buttons) {
    if (boxes_)
        return boxes_->messageBox(text, title, icon, buttons);
    // Offscreen nobody can close a box, and the command waiting on it would never end.
    const QString screen = QGuiApplication::platformName();
    if (screen == "offscreen" || screen == "minimal")
        return AnswerUnattended(text, title, buttons);
    return ShowMessageBox(text, title, icon, buttons);
}

bool Shell::boxesWaitForAUser() {
    const QString screen = QGuiApplication::platformName();
    return boxes_ || (screen != "offscreen" && screen != "minimal");
}

void Shell::beep() {
    if (boxes_)
        boxes_->beep();
    else
        QApplication::beep();
}

bool Shell::configWindowVisible() {
    return window_ && window_->isVisible();
}

void Shell::hideConfigWindow() {
    if (window_)
        window_->hide();
}

void Shell::rebuildTrayMenu() {
    if (tray_)
        tray_->rebuildUserEntries();
    // The list may have been rewritten under an open window (the interface directive's scrub).
    if (window_)
        window_->menuBuilderPage()->syncList();
}

void Shell::panelChanged(int panel, const std::string& text) {
    if (window_)
        window_->statusBar()->setPanelText(panel, text);
}

void Shell::statusLabelChanged(const std::string& text) {
    if (window_)
        window_->logPage()->statusLabelChanged(text);
}

void Shell::logChanged() {
    if (window_)
        window_->logPage()->logChanged();
}

void Shell::removeTrayIcon() {
    if (tray_)
        tray_->remove();
}

// Help opens in the desktop's browser, which the program does not own.
void Shell::closeHelp() {}

void Shell::moveConfigWindow(int leftTwips, int topTwips) {
    if (window_)
        window_->moveToTwips(leftTwips, topTwips);
}

int Shell::screenWidth() {
    return ToTwips(ScreenSize().width());
}
int Shell::screenHeight() {
    return ToTwips(ScreenSize().height());
}

void Shell::setCaption(const std::string& caption) {
    if (window_)
        window_->setWindowTitle(QString::fromStdString(caption));
}

void Shell::selectFirstTab() {
    if (window_)
        window_->showPage(0);
}

void Shell::addTrayIcon() {
    if (tray_)
        tray_->add();
}

void Shell::setTabCaptions(const std::string& captions) {
    if (window_)
        window_->setTabCaptions(captions);
}

void Shell::setupOptionControls() {
    if (window_)
        window_->optionsPage()->showSettings();
}

void Shell::disableCommandBuilder() {
    if (window_)
        window_->menuBuilderPage()->disableCommandBuilder();
}

} // namespace domira
