/*
 * Draws a row of three text panels and reports clicks on them by number. New text is stored whole
 * and shortened only when painted, so a panel that grows shows more of it again. Text and width
 * together decide whether a tip is needed, so a change of either one rechecks it. A click travels
 * from the panel's callback to the bar's, which adds the panel number counted from 1.
 */
#include "ui/status_bar.h"

#include "core/window_rules/status_elision.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace domira {

namespace {

constexpr int TextPadding = 4;

// Room for the longest text a panel usually holds, so that the clock and the port fit whole.
int PanelWidthFor(const QWidget* w, const char* sample) {
    // The padding here matches what textArea takes off on both sides. The frame width also counts
    // twice, and 2 pixels are spare.
    return QFontMetrics(w->font()).horizontalAdvance(QString::fromLatin1(sample)) +
           2 * TextPadding + 2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
}

} // namespace

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Ignoring the width hint lets the layout shrink the panel below its text, which is then
    // elided.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusPanel::setRole(const QString& role) {
    role_ = role;
    setAccessibleDescription(role);
    setAccessibleName(text_.isEmpty() ? role_ : text_);
}

// A screen reader reads the panel by its text, and hears it change.
void StatusPanel::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text_.isEmpty() ? role_ : text_);
    updateTip();
    update();
}

QString StatusPanel::shownText() const {
    const QFontMetrics metrics = fontMetrics();
    // The elision works on UTF-8 bytes, so each piece is turned back into a QString and measured
    // in the font the painter uses.
    auto measure = [&metrics](std::string_view part) {
        return metrics.horizontalAdvance(
            QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
    };
    return QString::fromStdString(
        ElideStatusText(text_.toStdString(), textArea().width(), measure));
}

QRect StatusPanel::textArea() const {
    return contentsRect().adjusted(TextPadding, 0, -TextPadding, 0);
}

void StatusPanel::updateTip() {
    bool fits = fontMetrics().horizontalAdvance(text_) <= textArea().width();
    setToolTip(fits ? QString() : text_);
}

void StatusPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    updateTip();
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    QRect area = textArea();
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

void StatusPanel::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the panel: pressing, dragging off and letting go does not count
    // as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick)
        onClick();
    QFrame::mouseReleaseEvent(event);
}

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName("staStatus");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new StatusPanel(this);
        panels_[i]->setObjectName(QString("staStatusPanel%1").arg(i + 1));
        // The bar's callback is looked up at the time of the click, so it can be set or replaced
        // after construction.
        panels_[i]->onClick = [this, i] {
            if (onPanelClick)
                onPanelClick(i + 1);
        };
        // Only the first panel stretches; it takes the width the two fixed ones leave.
        layout->addWidget(panels_[i], i == 0 ? 1 : 0);
    }
    panels_[0]->setRole("Command status");
    panels_[1]->setRole("Interface and its clock");
    panels_[2]->setRole("Serial port");
    setAccessibleName("Status bar");
    panels_[1]->setFixedWidth(PanelWidthFor(this, "CM11A Clock: 12:00 PM"));
    panels_[2]->setFixedWidth(PanelWidthFor(this, "CommPort:  8"));
    // Replaces the Ignored policy set by the panel's own constructor, so these two hold their
    // measured width.
    for (StatusPanel* fixed : {panels_[1], panels_[2]})
        fixed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void StatusBar::setPanelText(int panel, const std::string& text) {
    // A number outside 1 to 3 is dropped silently here, while panelText throws std::out_of_range
    // for it through at().
    if (panel >= 1 && panel <= 3)
        panels_[panel - 1]->setText(QString::fromStdString(text));
}

QString StatusBar::panelText(int panel) const {
    return panels_.at(panel - 1)->text();
}

} // namespace domira
