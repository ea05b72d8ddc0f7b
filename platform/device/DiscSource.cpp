/*
 * Streams a range of disc samples into an appsrc. The appsrc's callbacks only note a request or a
 * new position under the mutex, while the reader thread does the slow reading with the mutex
 * released. A change counter tells the reader that a seek overtook its read, so the stale buffer
 * is dropped.
 */
#include "DiscSource.h"

#include <cdio/cdio.h>

#include <algorithm>

namespace {

constexpr int BytesPerSample = 4; // 16-bit stereo
// Small, so that a read a seek made useless soon ends.
constexpr int SectorsPerRead = 8;

} // namespace

DiscSource::DiscSource(CdIo_t *cdio, GstAppSrc *appsrc)
    : cdio(cdio)
    , appsrc(GST_APP_SRC(gst_object_ref(appsrc)))
{
    GstCaps *caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                        "interleaved", "rate", G_TYPE_INT, SampleRate, "channels", G_TYPE_INT, 2,
                                        nullptr);
    // With the time format, seek positions reach onSeekData in nanoseconds, which sampleAt
    // expects.
    g_object_set(appsrc, "caps", caps, "format", GST_FORMAT_TIME, "stream-type", GST_APP_STREAM_TYPE_SEEKABLE,
                 nullptr);
    gst_caps_unref(caps);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = &DiscSource::onNeedData;
    callbacks.seek_data = &DiscSource::onSeekData;
    gst_app_src_set_callbacks(appsrc, &callbacks, this, nullptr);
    reader = std::thread(&DiscSource::readLoop, this);
}

DiscSource::~DiscSource()
{
    // Should the appsrc ever run again, it must not call into freed memory.
    GstAppSrcCallbacks none{};
    gst_app_src_set_callbacks(appsrc, &none, nullptr, nullptr);
    {
        const std::lock_guard lock(mutex);
        closing = true;
    }
    wake.notify_one();
    // Joined before the reference is dropped, since the reader may still be pushing into the
    // appsrc.
    reader.join();
    gst_object_unref(appsrc);
}

qint64 DiscSource::sampleAt(qint64 time)
{
    // Rounding up maps the time of a sector's start, itself rounded down, back onto that sector exactly.
    return qint64(gst_util_uint64_scale_ceil(guint64(time), SampleRate, GST_SECOND));
}

void DiscSource::setRange(qint64 startTime, qint64 endTime)
{
    const std::lock_guard lock(mutex);
    nextSample = sampleAt(startTime);
    endSample = sampleAt(endTime);
    ++rangeChanges;
}

gboolean DiscSource::onSeekData(GstAppSrc *, guint64 time, gpointer source)
{
    auto *self = static_cast<DiscSource *>(source);
    const std::lock_guard lock(self->mutex);
    // Only the start moves; the end stays as setRange left it.
    self->nextSample = sampleAt(qint64(time));
    ++self->rangeChanges;
    return TRUE;
}

void DiscSource::onNeedData(GstAppSrc *, guint, gpointer source)
{
    auto *self = static_cast<DiscSource *>(source);
    {
        const std::lock_guard lock(self->mutex);
        self->wanted = true;
    }
    self->wake.notify_one();
}

void DiscSource::readLoop()
{
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return wanted || closing; });
        if (closing)
            return;
        // Cleared before the read, so that a request arriving during it is served in the next
        // round.
        wanted = false;
        const qint64 first = nextSample;
        // Reads end on a sector boundary unless the range ends sooner: from sample 1000, 412 into
        // its sector, 4704 - 412 = 4292 samples reach 5292, the start of sector 9.
        const qint64 count =
            std::min<qint64>(endSample - first, SectorsPerRead * SamplesPerSector - first % SamplesPerSector);
        const quint64 changesBefore = rangeChanges;
        lock.unlock();
        GstBuffer *buffer = count > 0 ? read(first, count) : nullptr;
        lock.lock();
        if (rangeChanges != changesBefore) {
            // A seek moved the range during the read; its flush asks for data again.
            if (buffer)
                gst_buffer_unref(buffer);
            continue;
        }
        // Pushed under the lock, so that no seek comes between the check above and the push.
        if (buffer) {
            // Advanced only after the check, or a stale read would overwrite the position a seek
            // has set.
            nextSample = first + count;
            gst_app_src_push_buffer(appsrc, buffer);
        } else {
            // Reached at the end of the range and also when a read fails.
            gst_app_src_end_of_stream(appsrc);
        }
    }
}

GstBuffer *DiscSource::read(qint64 first, qint64 count)
{
    const lsn_t sector = lsn_t(first / SamplesPerSector);
    // Counts every sector touched, even partly: 200 samples from 1000 give (412 + 200 + 587) / 588
    // = 2.
    const int sectors = int((first % SamplesPerSector + count + SamplesPerSector - 1) / SamplesPerSector);
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(sectors) * CDIO_CD_FRAMESIZE_RAW, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    const bool read = cdio_read_audio_sectors(cdio, map.data, sector, sectors) == DRIVER_OP_SUCCESS;
    gst_buffer_unmap(buffer, &map);
    if (!read) {
        gst_buffer_unref(buffer);
        return nullptr;
    }
    // Trims the whole sectors to the samples asked for, without copying: starting at sample 1000
    // skips 412 * 4 = 1648 bytes.
    gst_buffer_resize(buffer, gssize(first % SamplesPerSector) * BytesPerSample, gssize(count) * BytesPerSample);
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(guint64(first), GST_SECOND, SampleRate);
    // Taken as the difference of two rounded times, so that each buffer ends exactly where the
    // following one starts and no rounding error builds up.
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(guint64(first + count), GST_SECOND, SampleRate)
                                  - GST_BUFFER_PTS(buffer);
    return buffer;
}
