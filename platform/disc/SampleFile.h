#pragma once

#include <QString>

#include <memory>

// The audio of one file a sheet names, as 44.1 kHz 16-bit stereo samples
// (four bytes each, little-endian) counted from the file's first.
// Thread rule: one thread at a time.
class SampleFile
{
public:
    enum class Kind {
        Raw,     // bare samples, as in a BIN or a cdrdao data file
        Decoded, // a WAVE or FLAC file, told apart by its content
    };

    // None, with one log line, when the file cannot be read or holds audio of another shape.
    // `byteOffset` skips bytes at a raw file's start; `swapped` has its samples most significant byte first.
    static std::unique_ptr<SampleFile> open(const QString &path, Kind kind, qint64 byteOffset = 0,
                                            bool swapped = false);
    virtual ~SampleFile() = default;

    virtual qint64 samples() const = 0;
    // `count` samples from `first` into `data`; false on an error or past the end.
    virtual bool read(qint64 first, qint64 count, char *data) = 0;
};
