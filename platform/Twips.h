#pragma once

#include <QFont>
#include <QRect>
#include <QString>

// Window layouts are given in twips; at 96 dots per inch fifteen make a pixel.
namespace Twips {

int ToPixels(double twips);
int FromPixels(int pixels);
QRect Rect(int left, int top, int width, int height);
QRect Rect(const QRect &twips);

// A font sized in pixels from its point size, so text keeps its place in a
// twip layout at any screen resolution.
QFont Font(const QString &family, qreal points);

// `font` with its letters narrowed, heights kept, just enough for `text` to fit
// into `width` pixels; unchanged when it fits already.
QFont NarrowedToFit(const QFont &font, const QString &text, int width);

} // namespace Twips
