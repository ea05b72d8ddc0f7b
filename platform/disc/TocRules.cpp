/*
 * Walks the table once, comparing each track with the number and end of the one before.
 */
#include "TocRules.h"

bool TocRules::sane(const DiscMedium::Toc &toc)
{
    if (toc.tracks.isEmpty() || toc.tracks.size() > MaxTracks)
        return false;
    int lastNumber = 0;
    int lastEnd = 0;
    for (const DiscMedium::Track &t : toc.tracks) {
        // The first track may have any number from 1: 5, 6 passes, 5, 7 does not.
        const bool numbered = lastNumber == 0 ? t.number >= 1 : t.number == lastNumber + 1;
        if (!numbered || t.number > MaxTracks || t.firstSector < lastEnd || t.endSector <= t.firstSector
            || t.endSector > MaxSectors)
            return false;
        lastNumber = t.number;
        lastEnd = t.endSector;
    }
    return true;
}
