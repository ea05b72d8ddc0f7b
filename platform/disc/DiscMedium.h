#pragma once

#include <QList>
#include <QString>

// One disc to read: a drive with its disc, or a disc image. Opening, reading
// and ejecting may wait on the medium: never call them on the GUI thread.
// Thread rule: toc() any thread (fixed once opened); the rest one thread at a time, waiting on the medium.
class DiscMedium
{
public:
    struct Track {
        int number;      // the disc's own track number
        int firstSector; // LSN of its first sector
        int endSector;   // LSN one past its last sector
        bool audio;
        QString title; // CD-Text; empty when the disc has none
        QString performer;
        bool operator==(const Track &) const = default;
    };
    struct Toc {
        QList<Track> tracks;
        QString title; // the album's CD-Text; empty when absent
        QString performer;
        bool operator==(const Toc &) const = default;

        // The track of that number; none when the disc has no such track.
        const Track *track(int number) const
        {
            for (const Track &t : tracks) {
                if (t.number == number)
                    return &t;
            }
            return nullptr;
        }
    };

    virtual ~DiscMedium() = default;

    virtual const Toc &toc() const = 0;
    // Reads `count` raw audio sectors from `sector` into `data` (count * DiscTime::SectorBytes bytes); false on a read
    // error.
    virtual bool readAudio(int sector, int count, char *data) = 0;
    // A drive opens its tray; an image is only let go.
    virtual void eject() = 0;
    // Whether another disc went in since this one was read; only a drive can tell.
    virtual bool mediumChanged() = 0;
};
