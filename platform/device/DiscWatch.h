#pragma once

#include "platform/disc/DiscMedium.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// Thread rule: made on the GUI thread, then called and freed on the engine's worker only; it waits only on the medium.
// Reads the disc at a place and keeps it open, so that a
// drive can be asked now and then whether another disc went in; an image never changes.
class DiscWatch : public QObject
{
    Q_OBJECT

public:
    using Opener = std::function<std::unique_ptr<DiscMedium>(const QString &place)>;
    // Gets the disc's table of contents, none when there is no disc, after each reading.
    using Report = std::function<void(std::optional<DiscMedium::Toc>)>;

    // Two seconds apart: a drive is asked thirty times a minute, within the idle budget.
    static constexpr int PollMs = 2000;

    DiscWatch();

    // Reads the disc at `place` (empty: the default drive) now, and again whenever the drive reports another.
    void watch(const QString &place, Opener opener, Report report);
    // Ejects the disc watched, through the watch's own handle: the drive refuses while another is open,
    // so every device reading it must be gone first. The next disc is found as any other.
    void eject();

private:
    void read();
    void poll();

    QTimer timer{this}; // a child, so that it moves to the worker with the watch
    QString place;
    Opener opener;
    Report report;
    std::unique_ptr<DiscMedium> medium;
};
