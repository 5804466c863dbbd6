#pragma once

#include <QFrame>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

namespace domira {

// One panel of the status bar: a sunken frame that shows its text on one line. A text too long
// for it loses characters from the middle of its command, so that the outcome stays; the tip
// then holds the whole text.
class StatusPanel : public QFrame {
public:
    explicit StatusPanel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    // What the panel holds, for a screen reader; also its name while the panel is empty.
    void setRole(const QString& role);
    // The text as drawn in the panel's width.
    QString shownText() const;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect textArea() const;
    void updateTip();
    QString text_;
    QString role_;
};

// staStatus: panel 1 status text, panel 2 interface name and clock, panel 3 serial port.
class StatusBar : public QWidget {
public:
    explicit StatusBar(QWidget* parent = nullptr);
    // Panels by number, 1 to 3.
    void setPanelText(int panel, const std::string& text);
    QString panelText(int panel) const;
    StatusPanel* panel(int panel) const { return panels_.at(panel - 1); }
    // Called with the number of the panel the user clicked.
    std::function<void(int)> onPanelClick;

private:
    std::array<StatusPanel*, 3> panels_{};
};

} // namespace domira
