#pragma once

#include <QFrame>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

namespace domira {

// One panel of the status bar: a sunken frame that shows its text on one line, shortened with
// an ellipsis (the whole text as the tip) when it does not fit.
class StatusPanel : public QFrame {
public:
    explicit StatusPanel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect textArea() const;
    void updateTip();
    QString text_;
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
