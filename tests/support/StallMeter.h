#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest gap between ticks of a 10 ms timer on the thread that made it
// (the GUI thread): how long that thread was kept from its event loop.
// Thread rule: the thread that made it only.
class StallMeter
{
public:
    StallMeter();
    // Since it was made or last restarted, the gap still open included.
    qint64 longestGap() const;
    void restart();

private:
    QElapsedTimer ticks;
    QTimer tick;
    qint64 longest = 0;
};
