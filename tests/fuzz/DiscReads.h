#pragma once

#include "platform/disc/DiscMedium.h"
#include "platform/disc/DiscTime.h"

#include <cstdlib>
#include <vector>

// Reads the first and last sector of every track of a disc laid out from an
// input: a table that points past the disc's data is a fault.
inline void ReadEveryTrack(DiscMedium &disc)
{
    std::vector<char> sector(DiscTime::SectorBytes);
    for (const DiscMedium::Track &t : disc.toc().tracks) {
        if (t.firstSector < 0 || t.endSector <= t.firstSector)
            std::abort();
        if (!t.audio)
            continue;
        if (!disc.readAudio(t.firstSector, 1, sector.data()) || !disc.readAudio(t.endSector - 1, 1, sector.data()))
            std::abort();
    }
}
