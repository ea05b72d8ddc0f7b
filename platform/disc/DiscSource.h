#pragma once

#include "DiscMedium.h"

#include <QtGlobal>

#include <gst/app/gstappsrc.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Feeds an appsrc with a disc's audio, read from a DiscMedium on a thread of
// its own: the samples from where the last seek went up to the end it was
// given, exactly, then the end of the stream. It reads ahead until the appsrc
// holds about a second, so a slow drive never starves the sink, and a flushing
// seek, which waits for the streaming thread, never waits for a read.
// Unreadable sectors play as silence; a region unreadable for long ends the
// stream. A reader fallen behind the sound skips ahead to it, so a bad
// stretch costs the listener about its own length, however slow failing reads are.
// Thread rule: any thread may call setRange; only its reader thread reads the medium; destroy it when no call is under
// way.
class DiscSource
{
public:
    // `medium` must outlive the source; `appsrc` gets its caps and callbacks here.
    DiscSource(DiscMedium &medium, GstAppSrc *appsrc);
    // The appsrc must be stopped: its callbacks are taken back here. Waits for
    // at most the one read under way; retries stop at once.
    ~DiscSource();
    DiscSource(const DiscSource &) = delete;
    DiscSource &operator=(const DiscSource &) = delete;

    // The next samples read start at `startTime` and stop before `endTime`.
    void setRange(qint64 startTime, qint64 endTime);

    // The first sample at or after a time on the disc's timeline.
    static qint64 sampleAt(qint64 time);

private:
    static void onNeedData(GstAppSrc *appsrc, guint length, gpointer source);
    static void onEnoughData(GstAppSrc *appsrc, gpointer source);
    static gboolean onSeekData(GstAppSrc *appsrc, guint64 time, gpointer source);
    void readLoop();
    // The sectors holding samples [first, first + count), unreadable ones
    // silent; none when the range changed meanwhile. `giveUp` is set when the
    // unreadable region has grown too long to play through.
    GstBuffer *read(qint64 first, qint64 count, quint64 generation, bool &giveUp);
    // Pushes the samples [first, first + count) of `sectors` as buffers of a
    // tenth of a second or so; called under the lock. Takes `sectors` over.
    void push(GstBuffer *sectors, qint64 first, qint64 count);
    // Reads `count` sectors into `data`, retrying smaller pieces of a failed read and
    // silencing what stays unread; false when the range changed meanwhile.
    bool readSectors(int sector, int count, char *data, quint64 generation, bool &giveUp);
    // Retries the sectors from `sector` on in pieces, then one by one, marking in `heard`
    // (one flag per sector) those read; false when the range changed meanwhile.
    bool retryPieces(int sector, char *data, quint64 generation, std::vector<bool> &heard);
    bool retrySectors(int sector, char *data, quint64 generation, std::vector<bool> &heard);
    // Silences the sectors not heard, noting them unreadable in order; true when the unreadable run has grown too long
    // to play through.
    bool silenceUnheard(int sector, char *data, const std::vector<bool> &heard);
    // Whether the sound gets to `sector` before a try taking `tryNs` from now would end.
    bool late(int sector, qint64 tryNs) const;
    // Reads, noting how long a good or a failed read took.
    bool readOnce(int sector, int count, char *data);
    // Notes samples [first, end) unreadable; true when the unreadable run has grown too long to play through.
    bool unreadableUpTo(qint64 first, qint64 end);
    // Where the sink's sound should be `aheadNs` from now; -1 before the range's first read ended.
    qint64 soundAt(qint64 aheadNs) const;
    // Notes where the sink's sound is now, while it has sound to play up to `next`.
    void anchorSound(qint64 next);
    static qint64 now();
    bool stale(quint64 generation) const { return closing || rangeGeneration != generation; }

    DiscMedium &medium;
    GstAppSrc *const appsrc;
    std::mutex mutex; // guards what follows, never a read
    std::condition_variable wake;
    bool wanted = false; // between the appsrc's need-data and enough-data
    bool ended = false;  // the end of the stream went out for this range
    std::atomic<bool> closing = false;
    std::atomic<quint64> rangeGeneration = 0;
    qint64 nextSample = 0;
    qint64 endSample = 0;
    // Reader thread only: where the current unreadable run began (-1: none);
    // the sink's sound was at anchorSample at anchorTime (anchorSample -1: not yet known);
    // how long the last good and the last failed read took.
    qint64 unreadableFrom = -1;
    qint64 anchorSample = -1;
    qint64 anchorTime = 0;
    qint64 goodReadNs = 0;
    qint64 badReadNs = 0;
    std::thread reader;
};
