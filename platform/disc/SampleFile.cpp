/*
 * Picks the reader for an audio file, by the caller's word for raw samples and by the first four
 * bytes otherwise.
 */
#include "SampleFile.h"

#include "FlacFile.h"
#include "PcmFile.h"

#include <cstring>

std::unique_ptr<SampleFile> SampleFile::open(const QString &path, Kind kind, qint64 byteOffset, bool swapped)
{
    auto file = std::make_unique<ImageFile>(path);
    if (!file->isOpen())
        return nullptr;
    if (kind == Kind::Raw) {
        // An offset past the end gives a file of no samples, not a negative length.
        const qint64 bytes = std::max<qint64>(0, file->size() - byteOffset);
        return std::make_unique<PcmFile>(std::move(file), byteOffset, bytes - bytes % 4, swapped);
    }
    char magic[4] = {};
    if (file->readAt(magic, 4, 0) && std::memcmp(magic, "fLaC", 4) == 0)
        return FlacFile::open(std::move(file), path);
    return PcmFile::openWave(std::move(file), path);
}
