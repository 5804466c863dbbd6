#include "ui/screen_units.h"

#include "core/windows/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace domira {

double ScreenDpi() {
    QScreen* screen = QGuiApplication::primaryScreen();
    double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi > 0 ? dpi : 96.0;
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

} // namespace domira
