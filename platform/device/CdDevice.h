#pragma once

#include "MediaDevice.h"

#include <memory>

class DiscSource;
typedef struct _CdIo CdIo_t;

// The CD audio device: the system's default drive, or the drive or disc image
// that VANTREL_CD_DEVICE names. The table of contents comes from libcdio and
// the audio from the disc's own sectors, so positions are exact to a frame.
// Tracks keep the disc's numbers; data tracks count but never play.
class CdDevice : public MediaDevice
{
    Q_OBJECT

public:
    // None when there is no drive, no disc or no readable image.
    static std::unique_ptr<CdDevice> open(const SinkFactory &audioSink);
    ~CdDevice() override;

    bool hasFormat(int format) const override;
    int naturalFormat() const override;
    qint32 trackLength(qint32 track, int format) const override;
    qint32 position(int format) const override;
    std::optional<qint64> timeOf(qint32 value, int format) const override;
    bool canEject() const override { return true; }
    void eject() override;
    bool mediumChanged() override;

    // A frame's start on the disc's timeline, rounded down to the nanosecond.
    static qint64 timeOfFrame(qint64 frame);
    // The frame a time falls in.
    static qint64 frameOfTime(qint64 time);

protected:
    bool seek(qint64 start, qint64 end) override;
    qint64 steppedTime(qint64 time, int frames) const override;

private:
    CdDevice(GstElement *pipeline, GstElement *volume, CdIo_t *cdio, GstElement *appsrc);
    bool readToc();

    CdIo_t *cdio;
    const bool image;
    std::unique_ptr<DiscSource> source;
    int firstTrack = 1;
};
