/*
 * Opens the medium at a place through the caller's opener and reports its contents; for a drive, a
 * timer repeats this while no medium is held or the held one has changed.
 */
#include "DiscWatch.h"

#include "platform/disc/DiscFactory.h"

DiscWatch::DiscWatch()
{
    timer.setInterval(PollMs);
    connect(&timer, &QTimer::timeout, this, &DiscWatch::poll);
}

void DiscWatch::watch(const QString &where, Opener open, Report tell)
{
    place = where.isEmpty() ? DiscFactory::defaultDrive() : where;
    opener = std::move(open);
    report = std::move(tell);
    // Freed first, since the assignment in read() would drop it only after the opener ran.
    medium.reset();
    read();
    if (DiscFactory::isDrive(place))
        timer.start();
    else
        timer.stop();
}

void DiscWatch::eject()
{
    if (medium)
        medium->eject();
    medium.reset();
}

void DiscWatch::read()
{
    medium = place.isEmpty() ? nullptr : opener(place);
    report(medium ? std::optional(medium->toc()) : std::nullopt);
}

void DiscWatch::poll()
{
    // An empty tray is tried again: only a reading can tell a disc went in.
    if (!medium || medium->mediumChanged())
        read();
}
