#include "ScreenReach.h"

#include "Twips.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Twips cut to a range that converts to pixels without overflow, yet still
// lies far off every screen; what is no number at all goes there too.
int PixelsOf(double twips)
{
    constexpr double Far = 1e9;
    return Twips::ToPixels(std::isnan(twips) ? Far : std::clamp(twips, -Far, Far));
}

bool Reaches(const QRect &window)
{
    constexpr int Enough = 32;
    const QSize needed(std::clamp(window.width(), 1, Enough), std::clamp(window.height(), 1, Enough));
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(), [&](const QScreen *screen) {
        const QRect shared = window & screen->availableGeometry();
        return shared.width() >= needed.width() && shared.height() >= needed.height();
    });
}

} // namespace

QPoint ScreenReach::Place(QPointF wanted, QSize size, QPoint fallback)
{
    const QRect window(QPoint(PixelsOf(wanted.x()), PixelsOf(wanted.y())), size);
    return Reaches(window) ? window.topLeft() : QPoint(Twips::ToPixels(fallback.x()), Twips::ToPixels(fallback.y()));
}
