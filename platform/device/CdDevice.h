#pragma once

#include "MediaDevice.h"
#include "platform/disc/DiscMedium.h"

#include <memory>

class DiscSource;

// The CD audio device: a disc in a drive or a disc image (DiscMedium). The
// audio comes from the disc's own sectors, so positions are exact to a frame.
// Tracks keep the disc's numbers; data tracks count but never play.
class CdDevice : public MediaDevice
{
    Q_OBJECT

public:
    // None without a medium or when it has nothing to show.
    static std::unique_ptr<CdDevice> open(std::unique_ptr<DiscMedium> medium, const SinkFactory &audioSink);

    // An MSF length no track has (127 frames): what a track's length reads as
    // while the disc is still being read. A play to n + it * 256 plays to the end of track n.
    static constexpr qint32 UnknownLength = 127 << 16;
    // The length of a track of `toc`, packed in `format`; 0 for a track it lacks.
    static qint32 lengthOf(const DiscMedium::Toc &toc, qint32 track, int format);
    // Where a stopped device of `toc` is, packed in `format`; `toc` has a track.
    static qint32 homeOf(const DiscMedium::Toc &toc, int format);
    ~CdDevice() override;

    bool hasFormat(int format) const override;
    int naturalFormat() const override;
    qint32 trackLength(qint32 track, int format) const override;
    qint32 position(int format) const override;
    std::optional<qint64> timeOf(qint32 value, int format) const override;
    bool canEject() const override { return true; }
    // The disc's table of contents with its CD-Text.
    const DiscMedium::Toc *toc() const { return medium ? &medium->toc() : nullptr; }

protected:
    bool seek(qint64 start, qint64 end) override;
    qint64 steppedTime(qint64 time, int frames) const override;

private:
    CdDevice(GstElement *pipeline, GstElement *volume, std::unique_ptr<DiscMedium> medium, GstElement *appsrc);
    void readToc();

    std::unique_ptr<DiscMedium> medium;
    std::unique_ptr<DiscSource> source;
    int firstTrack = 1;
};
