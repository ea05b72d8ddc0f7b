/*
 * Turns twip layouts and point sizes into whole pixels.
 */
#include "Twips.h"

#include <QFontMetrics>

#include <cmath>

namespace Twips {

int ToPixels(double twips)
{
    return int(std::lround(twips / 15.0));
}

int FromPixels(int pixels)
{
    return pixels * 15;
}

QRect Rect(int left, int top, int width, int height)
{
    return QRect(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}

QRect Rect(const QRect &twips)
{
    return Rect(twips.x(), twips.y(), twips.width(), twips.height());
}

QFont Font(const QString &family, qreal points)
{
    QFont font(family);
    // A point is 4/3 of a pixel at 96 dots per inch: 9 points give 12 pixels.
    font.setPixelSize(int(std::lround(points * 4 / 3)));
    return font;
}

QFont NarrowedToFit(const QFont &font, const QString &text, int width)
{
    const int advance = QFontMetrics(font).horizontalAdvance(text);
    if (advance <= width)
        return font;
    QFont narrowed = font;
    // The percentage is rounded down, towards the narrower side: 100 pixels for an advance of 120
    // give 83.
    narrowed.setStretch(100 * width / advance);
    return narrowed;
}

} // namespace Twips
