#pragma once

#include <cmath>

namespace domira {

// Window positions and sizes in the core are in layout units: the unit the windows' layout was
// drawn in and the settings file keeps Left and Top in. The windows turn them into pixels.
struct WindowPosition {
    int left = 0, top = 0;
};

// The middle of the screen, or 100 units from an edge the window does not fit in: the placing
// rule of every window the program centres (the splash as well as the configuration window).
inline WindowPosition CentredPosition(double screenWidth, double screenHeight, int width,
                                      int height) {
    double left = (screenWidth - width) / 2;
    double top = (screenHeight - height) / 2;
    if (left < 100 || left + width > screenWidth)
        left = 100;
    if (top < 100 || top + height > screenHeight)
        top = 100;
    return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top))};
}

} // namespace domira
