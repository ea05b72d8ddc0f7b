// A WAVE or RF64 file's header and audio as a disc image's file.
#include "FuzzFolder.h"
#include "platform/disc/PcmFile.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzFolder::Write(QStringLiteral("in.wav"), data, size);
    const auto wave = PcmFile::openWave(std::make_unique<ImageFile>(path), path);
    if (!wave)
        return 0;
    // The audio claimed must be in the file.
    const qint64 samples = wave->samples();
    if (samples < 0 || samples * 4 > qint64(size))
        std::abort();
    std::vector<char> buffer(size_t(samples) * 4 + 4);
    if (!wave->read(0, samples, buffer.data()) || wave->read(samples, 1, buffer.data()))
        std::abort();
    return 0;
}
