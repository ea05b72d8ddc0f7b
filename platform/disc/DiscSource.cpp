#include "DiscSource.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int BytesPerSample = 4; // 16-bit stereo
// About 0.43 s of audio: a drive taking 300 ms a read still keeps ahead of the sink.
constexpr int SectorsPerRead = 32;
// A failed read is tried again in pieces of this many sectors, each up to
// PieceAttempts times; a piece that still fails is read sector by sector, so
// that only what is really unreadable goes silent.
constexpr int PieceSectors = 8;
constexpr int PieceAttempts = 2;
// Reads are pushed on in buffers of at most 8 sectors (107 ms), so that a change of
// volume or mute reaches the sink as soon as it did with small reads.
constexpr qint64 PushSamples = 8 * DiscSource::SamplesPerSector;
// Three seconds of audio unreadable in a row end the stream.
constexpr int GiveUpSectors = 3 * 75;
// The appsrc holds about a second of audio and asks for more when below three quarters of it.
constexpr guint64 QueueBytes = guint64(DiscSource::SampleRate) * BytesPerSample;
constexpr guint RefillPercent = 75;

} // namespace

DiscSource::DiscSource(DiscMedium &medium, GstAppSrc *appsrc)
    : medium(medium)
    , appsrc(GST_APP_SRC(gst_object_ref(appsrc)))
{
    GstCaps *caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                        "interleaved", "rate", G_TYPE_INT, SampleRate, "channels", G_TYPE_INT, 2,
                                        nullptr);
    g_object_set(appsrc, "caps", caps, "format", GST_FORMAT_TIME, "stream-type", GST_APP_STREAM_TYPE_SEEKABLE,
                 "max-bytes", QueueBytes, "min-percent", RefillPercent, nullptr);
    gst_caps_unref(caps);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = &DiscSource::onNeedData;
    callbacks.enough_data = &DiscSource::onEnoughData;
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
    ended = false;
    ++rangeGeneration;
}

bool DiscSource::mediumChanged()
{
    const std::lock_guard lock(mediumMutex);
    return medium.mediumChanged();
}

gboolean DiscSource::onSeekData(GstAppSrc *, guint64 time, gpointer source)
{
    auto *self = static_cast<DiscSource *>(source);
    const std::lock_guard lock(self->mutex);
    self->nextSample = sampleAt(qint64(time));
    self->ended = false;
    ++self->rangeGeneration;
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

void DiscSource::onEnoughData(GstAppSrc *, gpointer source)
{
    // Called from within our own push, which holds the lock already.
    static_cast<DiscSource *>(source)->wanted = false;
}

void DiscSource::readLoop()
{
    std::unique_lock lock(mutex);
    quint64 lastGeneration = rangeGeneration;
    for (;;) {
        wake.wait(lock, [this] { return closing || (wanted && !ended); });
        if (closing)
            return;
        const quint64 generation = rangeGeneration;
        if (generation != lastGeneration) {
            lastGeneration = generation;
            unreadable = 0;
        }
        const qint64 first = nextSample;
        bool giveUp = first >= endSample;
        GstBuffer *buffer = nullptr;
        if (!giveUp) {
            const qint64 count =
                std::min<qint64>(endSample - first, SectorsPerRead * SamplesPerSector - first % SamplesPerSector);
            lock.unlock();
            buffer = read(first, count, generation, giveUp);
            lock.lock();
            if (rangeGeneration != generation || closing) {
                if (buffer)
                    gst_buffer_unref(buffer);
                continue;
            }
            // Pushed under the lock, so that no seek comes between the check above and the push.
            if (buffer)
                push(buffer, first, count);
        }
        if (giveUp) {
            if (gst_app_src_end_of_stream(appsrc) == GST_FLOW_OK)
                ended = true;
            else
                wanted = false;
        }
    }
}

GstBuffer *DiscSource::read(qint64 first, qint64 count, quint64 generation, bool &giveUp)
{
    const int sector = int(first / SamplesPerSector);
    const int sectors = int((first % SamplesPerSector + count + SamplesPerSector - 1) / SamplesPerSector);
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(sectors) * DiscMedium::SectorBytes, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    const bool current = readSectors(sector, sectors, reinterpret_cast<char *>(map.data), generation, giveUp);
    gst_buffer_unmap(buffer, &map);
    if (!current || giveUp) {
        gst_buffer_unref(buffer);
        return nullptr;
    }
    return buffer;
}

void DiscSource::push(GstBuffer *sectors, qint64 first, qint64 count)
{
    const qint64 base = first - first % SamplesPerSector;
    qint64 at = first;
    while (at < first + count) {
        const qint64 n = std::min(first + count - at, PushSamples - at % PushSamples);
        GstBuffer *piece = gst_buffer_copy_region(sectors, GST_BUFFER_COPY_MEMORY, gsize(at - base) * BytesPerSample,
                                                  gsize(n) * BytesPerSample);
        GST_BUFFER_PTS(piece) = gst_util_uint64_scale(guint64(at), GST_SECOND, SampleRate);
        GST_BUFFER_DURATION(piece) =
            gst_util_uint64_scale(guint64(at + n), GST_SECOND, SampleRate) - GST_BUFFER_PTS(piece);
        // A refused push (flushing) leaves the read position where it was; the next need-data follows the seek.
        if (gst_app_src_push_buffer(appsrc, piece) != GST_FLOW_OK) {
            wanted = false;
            break;
        }
        at += n;
    }
    nextSample = at;
    gst_buffer_unref(sectors);
}

bool DiscSource::readSectors(int sector, int count, char *data, quint64 generation, bool &giveUp)
{
    if (readOnce(sector, count, data)) {
        unreadable = 0;
        return true;
    }
    for (int done = 0; done < count; done += PieceSectors) {
        const int pieceSectors = std::min(PieceSectors, count - done);
        char *piece = data + qint64(done) * DiscMedium::SectorBytes;
        bool read = false;
        for (int attempt = 0; attempt < PieceAttempts && !read; ++attempt) {
            if (stale(generation))
                return false;
            read = readOnce(sector + done, pieceSectors, piece);
        }
        if (read) {
            unreadable = 0;
            continue;
        }
        for (int s = sector + done; s < sector + done + pieceSectors; ++s) {
            if (stale(generation))
                return false;
            char *one = data + qint64(s - sector) * DiscMedium::SectorBytes;
            if (readOnce(s, 1, one)) {
                unreadable = 0;
                continue;
            }
            std::memset(one, 0, DiscMedium::SectorBytes);
            if (unreadable++ == 0) {
                unreadableFrom = s;
                qWarning("CD: sector %d unreadable; playing silence in its place", s);
            }
            if (unreadable >= GiveUpSectors) {
                qWarning("CD: sectors %d to %d unreadable; the track stops there", unreadableFrom, s);
                giveUp = true;
                return true;
            }
        }
    }
    return true;
}

bool DiscSource::readOnce(int sector, int count, char *data)
{
    const std::lock_guard lock(mediumMutex);
    return medium.readAudio(sector, count, data);
}
