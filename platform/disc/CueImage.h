#pragma once

#include "DiscMedium.h"

#include <memory>

// A CUE sheet and the files it names, read by our own code: every FILE line
// counts, paths relative to the sheet's folder. Audio comes straight from BIN
// files or decoded from WAVE and FLAC files, PREGAP and POSTGAP as silence.
// Thread rule: any thread but the GUI's, as opening waits on the files.
class CueImage
{
public:
    // None, with one log line, when the sheet or a file it names cannot be read, or the sheet makes no sense.
    static std::unique_ptr<DiscMedium> open(const QString &path);
};
