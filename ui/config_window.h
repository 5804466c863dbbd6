#pragma once

#include "core/window_rules/config_window_logic.h"
#include "core/window_rules/window_controls.h"

#include <QDialog>

#include <array>

class QPushButton;
class QTabWidget;

namespace domira {

struct Domira;
class MenuBuilderPage;
class OptionsPage;
class LogPage;
class AboutPage;
class StatusBar;

// The main window `Domira`, shown as the configuration window: the pages, OK, Cancel, Help and
// the status bar. Hidden while the program runs in the tray.
class ConfigWindow : public QDialog, public ConfigWindowView, public WindowControls {
public:
    explicit ConfigWindow(Domira& app);
    ~ConfigWindow() override;

    // "Configure" from the tray.
    void configure();
    // The window's own buttons and its close box run these.
    void WindowButtonClick(WindowButton button);

    QTabWidget* tabs() const { return tabDomira_; }
    QPushButton* button(int index) const { return cmdDomira_.at(index); }
    StatusBar* statusBar() const { return staStatus_; }
    LogPage* logPage() const { return log_; }
    AboutPage* aboutPage() const { return about_; }
    MenuBuilderPage* menuBuilderPage() const { return menuBuilder_; }
    OptionsPage* optionsPage() const { return options_; }
    void setTabCaptions(const std::string& captions);
    // Moves the window to a position in twips and remembers it.
    void moveToTwips(int leftTwips, int topTwips);

    // ConfigWindowView
    int currentPage() const override { return shownPage_; }
    void showPage(int index) override;
    bool pageEnabled(int index) const override;
    void setPageEnabled(int index, bool on) override;
    void menuBuilderOpening() override;
    void menuBuilderReload() override;
    void applyOptions() override;
    void resetOptions() override;
    void setAboutText(const std::string& text) override;
    void showWindow() override;
    void hideWindow() override;
    void openHelp(const std::string& path) override;

    // WindowControls
    void setOkCancelEnabled(bool on) override;
    void setTabEnabled(int index, bool on) override;
    bool tabEnabled(int index) const override;
    void moveWindow(int leftTwips, int topTwips) override;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void tabChanged(int index);
    void recordPosition();

    Domira& app_;
    QTabWidget* tabDomira_;
    MenuBuilderPage* menuBuilder_;
    LogPage* log_;
    OptionsPage* options_;
    AboutPage* about_;
    std::array<QPushButton*, 3> cmdDomira_{};
    StatusBar* staStatus_;
    int shownPage_ = 0;
};

} // namespace domira
