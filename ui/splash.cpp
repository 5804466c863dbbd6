#include "ui/splash.h"

#include "core/engine/startup.h"
#include "core/engine/window_geometry.h"
#include "ui/screen_units.h"

#include <QGuiApplication>
#include <QTimer>

namespace domira {

namespace {

QPixmap SplashPicture() {
    return ScreenPicture(":/domira/splash.png",
                         QSize(ToPixels(SplashWidth), ToPixels(SplashHeight)),
                         Qt::IgnoreAspectRatio);
}

} // namespace

Splash::Splash() : QSplashScreen(SplashPicture()) {
    setObjectName("frmSplash");
}

void Splash::showNow() {
    const QSize screenSize = ScreenSize();
    WindowPosition at = CentredPosition(ToTwips(screenSize.width()), ToTwips(screenSize.height()),
                                        SplashWidth, SplashHeight);
    move(ToPixels(at.left), ToPixels(at.top));
    show();
    repaint();
    QGuiApplication::processEvents();
    QTimer::singleShot(SplashMs, this, &QWidget::close);
}

} // namespace domira
