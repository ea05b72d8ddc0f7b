#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>

// Keeps a window within the user's reach on the screens as they are now.
// Thread rule: GUI thread only, as it asks the screens.
class ScreenReach
{
public:
    // The top-left corner in pixels for a window of `size` pixels asked to be
    // at `wanted` twips: there when at least 32 x 32 pixels of it (all of a
    // smaller one) would lie on one screen's available area, else at
    // `fallback` twips. Any number may be asked for: a far place is judged
    // before it could wrap round the window system's 16-bit coordinates.
    static QPoint Place(QPointF wanted, QSize size, QPoint fallback);
};
