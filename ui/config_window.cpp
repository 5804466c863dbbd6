#include "ui/config_window.h"

#include "core/engine/domira.h"
#include "core/engine/startup.h"
#include "core/window_rules/panel_click.h"
#include "ui/about_page.h"
#include "ui/keyboard_access.h"
#include "ui/log_page.h"
#include "ui/menu_builder_page.h"
#include "ui/options_page.h"
#include "ui/screen_units.h"
#include "ui/status_bar.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTabWidget>
#include <QUrl>

namespace domira {

ConfigWindow::ConfigWindow(Domira& app) : QDialog(nullptr), app_(app) {
    setObjectName("Domira");
    // A tool window: fixed size, a close box but no minimise or maximise box, and no button
    // of its own in the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ToPixels(ConfigWindowWidth), ToPixels(ConfigWindowHeight));
    // The window keeps its size in twips, and its layout holds the design's 8-point text: a
    // larger desktop font would cut captions off. Large text comes with the screen's scale,
    // which grows the whole window.
    QFont designFont = font();
    designFont.setPointSize(8);
    setFont(designFont);

    tabDomira_ = new QTabWidget(this);
    tabDomira_->setObjectName("tabDomira");
    PlaceTwips(tabDomira_, 0, 0, 7680, 5205);
    // Made inside the tab control, so that each measures its captions in the window's font.
    menuBuilder_ = new MenuBuilderPage(app, *this, tabDomira_);
    log_ = new LogPage(app, tabDomira_);
    options_ = new OptionsPage(app, *this, tabDomira_);
    about_ = new AboutPage(tabDomira_);
    tabDomira_->addTab(menuBuilder_, "Menu Builder");
    tabDomira_->addTab(log_, "Log");
    tabDomira_->addTab(options_, "Options");
    tabDomira_->addTab(about_, "About");
    for (int i = 0; i < tabDomira_->count(); ++i)
        tabDomira_->widget(i)->setAccessibleName(tabDomira_->tabText(i));
    tabDomira_->widget(0)->parentWidget()->setAccessibleName("Shown page");
    Describe(tabDomira_, QStringLiteral("Pages"), QStringLiteral("Control+Tab for the next page"));
    connect(tabDomira_, &QTabWidget::currentChanged, this, [this](int i) { tabChanged(i); });

    const char* captions[] = {"&OK", "&Cancel", "&Help"};
    const int lefts[] = {1755, 3195, 4680};
    for (int i = 0; i < 3; ++i) {
        cmdDomira_[i] = new QPushButton(captions[i], this);
        cmdDomira_[i]->setObjectName(QString("cmdDomira_%1").arg(i));
        PlaceButtonTwips(cmdDomira_[i], lefts[i], 5250, 1200, 345);
        connect(cmdDomira_[i], &QPushButton::clicked, this,
                [this, i] { WindowButtonClick(static_cast<WindowButton>(i)); });
    }
    cmdDomira_[0]->setDefault(true);
    Describe(cmdDomira_[0], QString(), QStringLiteral("Apply the changes and close the window"));
    Describe(cmdDomira_[1], QString(), QStringLiteral("Drop the changes and close the window"));
    Describe(cmdDomira_[2], QString(), QStringLiteral("Open the help page"));

    staStatus_ = new StatusBar(this);
    PlaceTwips(staStatus_, 0, 5655, 7680, 345);
    for (int n = 1; n <= 3; ++n)
        staStatus_->setPanelText(n, app.status.panel(n));
    staStatus_->onPanelClick = [this](int n) { StatusPanelClick(app_, n); };

    moveToTwips(app.state.windowLeft, app.state.windowTop);
}

ConfigWindow::~ConfigWindow() {
    // Deleting the pages changes the current tab: no page rule may run on a window going away.
    tabDomira_->disconnect(this);
}

void ConfigWindow::configure() {
    OpenConfigWindow(app_, *this);
}

void ConfigWindow::WindowButtonClick(WindowButton button) {
    domira::WindowButtonClick(app_, *this, button);
}

void ConfigWindow::setTabCaptions(const std::string& captions) {
    QStringList names = QString::fromStdString(captions).split('|');
    for (int i = 0; i < tabDomira_->count() && i < names.size(); ++i)
        tabDomira_->setTabText(i, names[i]);
}

void ConfigWindow::moveToTwips(int leftTwips, int topTwips) {
    app_.state.windowLeft = leftTwips;
    app_.state.windowTop = topTwips;
    move(ToPixels(leftTwips), ToPixels(topTwips));
}

void ConfigWindow::tabChanged(int index) {
    if (index == shownPage_ || index < 0)
        return;
    // The tab control has already switched: a refused change is put back before anything
    // is painted.
    if (BeforePageChange(app_, *this, shownPage_, index)) {
        QSignalBlocker block(tabDomira_);
        tabDomira_->setCurrentIndex(shownPage_);
        return;
    }
    shownPage_ = index;
}

void ConfigWindow::showPage(int index) {
    QSignalBlocker block(tabDomira_);
    tabDomira_->setCurrentIndex(index);
    shownPage_ = tabDomira_->currentIndex();
}

bool ConfigWindow::pageEnabled(int index) const {
    return tabDomira_->isTabEnabled(index);
}
void ConfigWindow::setPageEnabled(int index, bool on) {
    tabDomira_->setTabEnabled(index, on);
}
void ConfigWindow::menuBuilderOpening() {
    menuBuilder_->windowOpening();
}
void ConfigWindow::menuBuilderReload() {
    menuBuilder_->reloadList();
}
void ConfigWindow::applyOptions() {
    options_->applySettings();
}
void ConfigWindow::resetOptions() {
    options_->showSettings();
}
void ConfigWindow::setAboutText(const std::string& text) {
    about_->setAboutText(text);
}

void ConfigWindow::showWindow() {
    show();
    raise();
    activateWindow();
}

void ConfigWindow::hideWindow() {
    hide();
}

void ConfigWindow::openHelp(const std::string& path) {
    // A missing page is the browser's to report.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void ConfigWindow::setOkCancelEnabled(bool on) {
    cmdDomira_[0]->setEnabled(on);
    cmdDomira_[1]->setEnabled(on);
}

void ConfigWindow::setTabEnabled(int index, bool on) {
    setPageEnabled(index, on);
}
bool ConfigWindow::tabEnabled(int index) const {
    return pageEnabled(index);
}
void ConfigWindow::moveWindow(int leftTwips, int topTwips) {
    moveToTwips(leftTwips, topTwips);
}

// Escape does not close the window: only OK, Cancel and the close box do.
void ConfigWindow::reject() {}

void ConfigWindow::closeEvent(QCloseEvent* event) {
    // The close box acts as OK: the program keeps running in the tray.
    event->ignore();
    WindowButtonClick(WindowButton::Ok);
}

void ConfigWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    recordPosition();
}

void ConfigWindow::recordPosition() {
    // Kept in twips; a position that still rounds to the same pixel keeps its exact value.
    QPoint at = pos();
    if (ToPixels(app_.state.windowLeft) != at.x())
        app_.state.windowLeft = ToTwips(at.x());
    if (ToPixels(app_.state.windowTop) != at.y())
        app_.state.windowTop = ToTwips(at.y());
}

} // namespace domira
