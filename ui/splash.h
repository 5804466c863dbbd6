#pragma once

#include <QSplashScreen>

namespace domira {

// frmSplash: the program's picture in the middle of the screen while the program loads.
// It closes itself 4000 ms after it was shown; since loading does not stop for events, that
// is at the end of loading when loading takes longer.
class Splash : public QSplashScreen {
public:
    Splash();
    // Shows the window and paints it at once.
    void showNow();

protected:
    // A click does not close it early.
    void mousePressEvent(QMouseEvent*) override {}
};

} // namespace domira
