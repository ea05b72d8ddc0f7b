/*
 * Each tick restarts the clock and keeps the longest gap, while longestGap() also weighs the one
 * still running.
 */
#include "StallMeter.h"

#include <algorithm>

StallMeter::StallMeter()
{
    ticks.start();
    QObject::connect(&tick, &QTimer::timeout, [this] { longest = std::max(longest, ticks.restart()); });
    tick.start(10);
}

qint64 StallMeter::longestGap() const
{
    return std::max(longest, ticks.elapsed());
}

void StallMeter::restart()
{
    ticks.restart();
    longest = 0;
}
