// A FLAC file through our decoder wrapper: opened, then read in order, seeking
// back and forth, and past its end.
#include "FuzzFolder.h"
#include "platform/disc/FlacFile.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzFolder::Write(QStringLiteral("in.flac"), data, size);
    const auto flac = FlacFile::open(std::make_unique<ImageFile>(path), path);
    if (!flac)
        return 0;
    const qint64 total = flac->samples();
    if (total <= 0)
        std::abort();
    constexpr qint64 Chunk = 1000;
    std::vector<char> buffer(Chunk * 4);
    // A stream may claim more samples than it holds: reads may fail, but never read out of bounds.
    const qint64 starts[] = {0, Chunk, total / 2, total - 1, 0, total - Chunk};
    for (const qint64 first : starts) {
        const qint64 count = std::min(Chunk, total - std::max<qint64>(first, 0));
        if (first >= 0 && count > 0)
            flac->read(first, count, buffer.data());
    }
    if (flac->read(total, 1, buffer.data()))
        std::abort();
    return 0;
}
