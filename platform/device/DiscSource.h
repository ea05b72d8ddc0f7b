#pragma once

#include <gst/app/gstappsrc.h>

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

typedef struct _CdIo CdIo_t;

// Feeds an appsrc with a disc's audio, read sector by sector with libcdio on a
// thread of its own: the samples from where the last seek went up to the end
// it was given, exactly, then the end of the stream. A flushing seek waits for
// the streaming thread, so that thread never waits for a slow drive.
class DiscSource
{
public:
    static constexpr int SampleRate = 44100;
    static constexpr int SamplesPerSector = 588;

    // `cdio` must outlive the streaming; `appsrc` gets its caps and callbacks here.
    DiscSource(CdIo_t *cdio, GstAppSrc *appsrc);
    // The appsrc must be stopped: its callbacks are taken back here, and a read under way ends first.
    ~DiscSource();
    DiscSource(const DiscSource &) = delete;
    DiscSource &operator=(const DiscSource &) = delete;

    // The next samples read start at `startTime` and stop before `endTime`.
    void setRange(qint64 startTime, qint64 endTime);

    // The first sample at or after a time on the disc's timeline.
    static qint64 sampleAt(qint64 time);

private:
    static void onNeedData(GstAppSrc *appsrc, guint length, gpointer source);
    static gboolean onSeekData(GstAppSrc *appsrc, guint64 time, gpointer source);
    void readLoop();
    GstBuffer *read(qint64 first, qint64 count);

    CdIo_t *const cdio;
    GstAppSrc *const appsrc;
    std::mutex mutex; // guards what follows, never a read
    std::condition_variable wake;
    bool wanted = false;
    bool closing = false;
    qint64 nextSample = 0;
    qint64 endSample = 0;
    quint64 rangeChanges = 0;
    std::thread reader;
};
