// A cdrdao TOC file, parsed and laid out against small raw and WAVE files (a.bin, a.wav).
#include "DiscReads.h"
#include "FuzzFolder.h"
#include "platform/disc/TocImage.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzFolder::WriteAudioFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const auto disc = TocImage::open(FuzzFolder::Write(QStringLiteral("disc.toc"), data, size)))
        ReadEveryTrack(*disc);
    return 0;
}
