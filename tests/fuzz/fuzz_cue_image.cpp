// A CUE sheet, parsed and laid out against small BIN, WAVE and FLAC files (a.bin, a.wav, a.flac).
#include "DiscReads.h"
#include "FuzzFolder.h"
#include "platform/disc/CueImage.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzFolder::WriteAudioFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const auto disc = CueImage::open(FuzzFolder::Write(QStringLiteral("disc.cue"), data, size)))
        ReadEveryTrack(*disc);
    return 0;
}
