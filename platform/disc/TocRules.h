#pragma once

#include "DiscMedium.h"
#include "DiscTime.h"

// What a table of contents must look like before anything plays from it,
// whoever read it: a damaged image must not reach the player as nonsense.
// Thread rule: any thread; it holds no state and never waits.
class TocRules
{
public:
    // The longest disc there is: 100 minutes of sectors.
    static constexpr int MaxSectors = 100 * 60 * DiscTime::FramesPerSecond;
    static constexpr int MaxTracks = 99;

    // Tracks numbered one after another within 1 to 99, each at least a sector long, none overlapping, all on a disc.
    static bool sane(const DiscMedium::Toc &toc);
};
