#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QGroupBox;

namespace domira {

// The primary screen's logical DPI; 96 when there is no screen.
double ScreenDpi();

// The primary screen's size in pixels; 1920 by 1080 when there is no screen.
QSize ScreenSize();

// The layout is drawn in twips (1/1440 inch), shown at the screen's logical DPI: 15 twips a
// pixel at 96 DPI.
int TwipsToPixels(int twips, double dpi);
int PixelsToTwips(int pixels, double dpi);

int ToPixels(int twips);
int ToTwips(int pixels);
QRect TwipsRect(int left, int top, int width, int height);

// Places a control at a rectangle given in twips.
void PlaceTwips(QWidget* widget, int left, int top, int width, int height);

// As PlaceTwips; a button whose caption needs more room grows to the left, keeping its right
// edge, so that no caption is cut off in a font wider than the one the layout was drawn for.
void PlaceButtonTwips(QWidget* button, int left, int top, int width, int height);

// A picture of the resources scaled to `size` (logical pixels), made from its "@2x" rendering
// on a screen that shows more than one pixel per logical pixel, so that it stays sharp.
QPixmap ScreenPicture(const QString& path, QSize size, Qt::AspectRatioMode mode);

// Where a group box's controls belong: below its title, inside its frame.
QRect GroupBoxContents(const QGroupBox* box);

// Moves the controls of every titled group box under `root` down as far as needed to clear the
// box's title: a layout drawn in twips puts them where some styles draw the title's frame line.
void ClearGroupBoxTitles(QWidget* root);

} // namespace domira
