#pragma once

#include "ImageFile.h"
#include "SampleFile.h"

// Samples stored as they play: a raw file, or a WAVE file's 'data' chunk.
// Thread rule: one thread at a time, as any SampleFile.
class PcmFile : public SampleFile
{
public:
    // The bytes [offset, offset + bytes) of an opened file.
    PcmFile(std::unique_ptr<ImageFile> file, qint64 offset, qint64 bytes, bool swapped);
    // A WAVE (or RF64) file of 44.1 kHz 16-bit stereo PCM; none, with one log line, otherwise.
    static std::unique_ptr<SampleFile> openWave(std::unique_ptr<ImageFile> file, const QString &path);

    qint64 samples() const override { return bytes / 4; }
    bool read(qint64 first, qint64 count, char *data) override;

private:
    const std::unique_ptr<ImageFile> file;
    const qint64 offset;
    const qint64 bytes;
    const bool swapped;
};
