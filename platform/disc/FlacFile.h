#pragma once

#include "ImageFile.h"
#include "SampleFile.h"

#include <FLAC/stream_decoder.h>

#include <vector>

// A FLAC file decoded on demand with libFLAC: a read where the last one ended
// decodes on, any other seeks to its exact sample.
// Thread rule: one thread at a time, as any SampleFile.
class FlacFile : public SampleFile
{
public:
    // A FLAC file of 44.1 kHz 16-bit stereo with a known length; none, with one log line, otherwise.
    static std::unique_ptr<SampleFile> open(std::unique_ptr<ImageFile> file, const QString &path);
    ~FlacFile() override;

    qint64 samples() const override { return total; }
    bool read(qint64 first, qint64 count, char *data) override;

private:
    explicit FlacFile(std::unique_ptr<ImageFile> file);
    // Decodes the frame holding `sample` into the block; false on an error.
    bool decodeAt(qint64 sample);

    struct Callbacks;
    const std::unique_ptr<ImageFile> file;
    FLAC__StreamDecoder *decoder;
    qint64 position = 0; // the decoder's read position in the file
    qint64 total = 0;
    bool cdShaped = false;
    bool failed = false;
    // The last frame decoded: interleaved little-endian samples from blockFirst.
    std::vector<char> block;
    qint64 blockFirst = 0;
};
