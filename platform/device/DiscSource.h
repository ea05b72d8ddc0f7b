#pragma once

#include <gst/app/gstappsrc.h>

#include <QtGlobal>

#include <mutex>

typedef struct _CdIo CdIo_t;

// Feeds an appsrc with a disc's audio, read sector by sector with libcdio on
// GStreamer's streaming thread: the samples from where the last seek went up
// to the end it was given, exactly, then the end of the stream.
class DiscSource
{
public:
    static constexpr int SampleRate = 44100;
    static constexpr int SamplesPerSector = 588;

    // `cdio` and `appsrc` must outlive the streaming; `appsrc` gets its caps and callbacks here.
    DiscSource(CdIo_t *cdio, GstAppSrc *appsrc);

    // The next samples read start at `startTime` and stop before `endTime`.
    void setRange(qint64 startTime, qint64 endTime);

    // The first sample at or after a time on the disc's timeline.
    static qint64 sampleAt(qint64 time);

private:
    static void onNeedData(GstAppSrc *appsrc, guint length, gpointer source);
    static gboolean onSeekData(GstAppSrc *appsrc, guint64 time, gpointer source);
    void pushNext(GstAppSrc *appsrc);

    CdIo_t *const cdio;
    std::mutex mutex;
    qint64 nextSample = 0;
    qint64 endSample = 0;
};
