#pragma once

#include "DiscMedium.h"

#include <memory>

// A cdrdao TOC file and the files it names, read by our own code: each
// track's audio is its items one after another, the part before START its
// pregap; data tracks keep their place but never play.
// Thread rule: any thread but the GUI's, as opening waits on the files.
class TocImage
{
public:
    // None, with one log line, when the TOC gives no consistent disc or none of its files is there.
    static std::unique_ptr<DiscMedium> open(const QString &path);
};
