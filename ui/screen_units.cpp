#include "ui/screen_units.h"

#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <climits>
#include <cmath>

namespace domira {

double ScreenDpi() {
    QScreen* screen = QGuiApplication::primaryScreen();
    double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

QSize ScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1920, 1080);
}

namespace {

constexpr int TwipsPerInch = 1440;

} // namespace

int TwipsToPixels(int twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / TwipsPerInch));
}

int PixelsToTwips(int pixels, double dpi) {
    return static_cast<int>(std::lround(pixels * TwipsPerInch / dpi));
}

int ToPixels(int twips) {
    return TwipsToPixels(twips, ScreenDpi());
}
int ToTwips(int pixels) {
    return PixelsToTwips(pixels, ScreenDpi());
}

QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}

void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsRect(left, top, width, height));
}

void PlaceButtonTwips(QWidget* button, int left, int top, int width, int height) {
    QRect r = TwipsRect(left, top, width, height);
    int needed = button->sizeHint().width();
    if (needed > r.width())
        r.setLeft(std::max(0, r.right() + 1 - needed));
    button->setGeometry(r);
}

QPixmap ScreenPicture(const QString& path, QSize size, Qt::AspectRatioMode mode) {
    const qreal ratio = qApp->devicePixelRatio();
    QString file = path;
    if (ratio > 1) {
        QString sharp = path;
        sharp.insert(sharp.lastIndexOf('.'), "@2x");
        if (QFile::exists(sharp))
            file = sharp;
    }
    QPixmap picture = QPixmap(file).scaled(size * ratio, mode, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QRect GroupBoxContents(const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame;
    if (!box->title().isEmpty())
        option.subControls |= QStyle::SC_GroupBoxLabel;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents,
                                        box);
}

void ClearGroupBoxTitles(QWidget* root) {
    for (QGroupBox* box : root->findChildren<QGroupBox*>()) {
        if (box->title().isEmpty())
            continue;
        const QList<QWidget*> controls =
            box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        int top = INT_MAX;
        for (const QWidget* w : controls)
            top = std::min(top, w->y());
        const int down = GroupBoxContents(box).top() - top;
        if (top == INT_MAX || down <= 0)
            continue;
        for (QWidget* w : controls)
            w->move(w->x(), w->y() + down);
    }
}

} // namespace domira
