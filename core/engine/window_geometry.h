#pragma once

#include <cmath>

namespace domira {

// Window geometry is kept in twips (1/1440 inch) and shown at the screen's logical DPI:
// 15 twips a pixel at 96 DPI.
constexpr int TwipsPerInch = 1440;

inline int TwipsToPixels(int twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / TwipsPerInch));
}

inline int PixelsToTwips(int pixels, double dpi) {
    return static_cast<int>(std::lround(pixels * TwipsPerInch / dpi));
}

struct TwipsPoint {
    int left = 0, top = 0;
};

// The middle of the screen, or 100 twips from an edge the window does not fit in: the placing
// rule of every window the program centres (the splash as well as the configuration window).
inline TwipsPoint CentredPosition(double screenWidth, double screenHeight, int width, int height) {
    double left = (screenWidth - width) / 2;
    double top = (screenHeight - height) / 2;
    if (left < 100 || left + width > screenWidth)
        left = 100;
    if (top < 100 || top + height > screenHeight)
        top = 100;
    return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top))};
}

} // namespace domira
