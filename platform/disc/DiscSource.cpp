#include "DiscSource.h"

#include "DiscTime.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int BytesPerSample = 4; // 16-bit stereo
// About 0.43 s of audio: a drive taking 300 ms a read still keeps ahead of the sink.
constexpr int SectorsPerRead = 32;
// A failed read is tried again in pieces of this many sectors, every piece the sound
// has not passed, so that good music after a bad stretch is read; then, while the
// read still comes before the sound, the pieces that failed sector by sector.
constexpr int PieceSectors = 8;
// Reads are pushed on in buffers of at most 8 sectors (107 ms), so that a change of
// volume or mute reaches the sink as soon as it did with small reads.
constexpr qint64 PushSamples = 8 * DiscTime::SamplesPerSector;
// Three seconds of audio unreadable in a row end the stream.
constexpr qint64 GiveUpSamples = 3 * DiscTime::SampleRate;
// A reader fallen behind the sound skips this far past it, so that its next read comes in time.
constexpr qint64 SkipLeadSamples = SectorsPerRead * DiscTime::SamplesPerSector;
// The time a range's first read may take before its sound counts as due: a spin-up, a first bad sector.
constexpr qint64 StartGraceNs = GST_SECOND;
// The appsrc holds about a second of audio and asks for more when below three quarters of it.
constexpr guint64 QueueBytes = guint64(DiscTime::SampleRate) * BytesPerSample;
constexpr guint RefillPercent = 75;

} // namespace

DiscSource::DiscSource(DiscMedium &medium, GstAppSrc *appsrc)
    : medium(medium)
    , appsrc(GST_APP_SRC(gst_object_ref(appsrc)))
{
    GstCaps *caps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                            "rate", G_TYPE_INT, DiscTime::SampleRate, "channels", G_TYPE_INT, 2, nullptr);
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
    return qint64(gst_util_uint64_scale_ceil(guint64(time), DiscTime::SampleRate, GST_SECOND));
}

void DiscSource::setRange(qint64 startTime, qint64 endTime)
{
    const std::lock_guard lock(mutex);
    nextSample = sampleAt(startTime);
    endSample = sampleAt(endTime);
    ended = false;
    ++rangeGeneration;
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
            unreadableFrom = -1;
            anchorSample = -1;
        }
        const qint64 first = nextSample;
        const qint64 end = endSample;
        bool giveUp = first >= end;
        GstBuffer *buffer = nullptr;
        qint64 count = std::min<qint64>(end - first, SectorsPerRead * DiscTime::SamplesPerSector
                                                         - first % DiscTime::SamplesPerSector);
        if (!giveUp) {
            // Asking the sink, as reading, waits on others: never under the lock.
            lock.unlock();
            anchorSound(first);
            const qint64 sound = soundAt(0);
            if (sound > first) {
                // The sink has played past what is read: what it missed goes out as silence, to keep time.
                count = std::min(end - first, sound - first + SkipLeadSamples);
                giveUp = unreadableFrom >= 0 && unreadableUpTo(first, first + count);
                const qint64 skipStart = first - first % DiscTime::SamplesPerSector;
                if (!giveUp) {
                    buffer =
                        gst_buffer_new_allocate(nullptr, gsize(first + count - skipStart) * BytesPerSample, nullptr);
                    gst_buffer_memset(buffer, 0, 0, gst_buffer_get_size(buffer));
                }
            } else {
                buffer = read(first, count, generation, giveUp);
            }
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
    const int sector = int(first / DiscTime::SamplesPerSector);
    const int sectors =
        int((first % DiscTime::SamplesPerSector + count + DiscTime::SamplesPerSector - 1) / DiscTime::SamplesPerSector);
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(sectors) * DiscTime::SectorBytes, nullptr);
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
    const qint64 base = first - first % DiscTime::SamplesPerSector;
    qint64 at = first;
    while (at < first + count) {
        const qint64 n = std::min(first + count - at, PushSamples - at % PushSamples);
        GstBuffer *piece = gst_buffer_copy_region(sectors, GST_BUFFER_COPY_MEMORY, gsize(at - base) * BytesPerSample,
                                                  gsize(n) * BytesPerSample);
        GST_BUFFER_PTS(piece) = gst_util_uint64_scale(guint64(at), GST_SECOND, DiscTime::SampleRate);
        GST_BUFFER_DURATION(piece) =
            gst_util_uint64_scale(guint64(at + n), GST_SECOND, DiscTime::SampleRate) - GST_BUFFER_PTS(piece);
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
    // A read that begins inside an unreadable run most likely fails whole: its pieces are tried at once.
    const bool read = unreadableFrom < 0 && readOnce(sector, count, data);
    // Until the sink tells where its sound is, it is taken to start a while after the range's first read.
    if (anchorSample < 0) {
        anchorSample = qint64(sector) * DiscTime::SamplesPerSector;
        anchorTime = now() + StartGraceNs;
    }
    if (read) {
        unreadableFrom = -1;
        return true;
    }
    std::vector<bool> heard(size_t(count), false);
    if (!retryPieces(sector, data, generation, heard) || !retrySectors(sector, data, generation, heard))
        return false;
    giveUp = silenceUnheard(sector, data, heard);
    return true;
}

bool DiscSource::retryPieces(int sector, char *data, quint64 generation, std::vector<bool> &heard)
{
    const int count = int(heard.size());
    for (int done = 0; done < count; done += PieceSectors) {
        if (stale(generation))
            return false;
        // A piece the sound has passed whole before a quick try would end is late whatever comes of
        // it; one it has only entered still has music in time, and the pieces after it more.
        const int pieceSectors = std::min(PieceSectors, count - done);
        if (late(sector + done + pieceSectors, goodReadNs)
            || !readOnce(sector + done, pieceSectors, data + qint64(done) * DiscTime::SectorBytes))
            continue;
        std::fill_n(heard.begin() + done, pieceSectors, true);
    }
    return true;
}

bool DiscSource::retrySectors(int sector, char *data, quint64 generation, std::vector<bool> &heard)
{
    for (size_t s = 0; s < heard.size(); ++s) {
        if (heard[s])
            continue;
        if (stale(generation))
            return false;
        // The read goes out when its tries end, and a sector of a failed piece most likely fails
        // again: a try is worth it only if, as slow as the last failed read, it ends before the
        // sound gets to the read.
        if (late(sector, badReadNs))
            return true;
        heard[s] = readOnce(sector + int(s), 1, data + qint64(s) * DiscTime::SectorBytes);
    }
    return true;
}

bool DiscSource::silenceUnheard(int sector, char *data, const std::vector<bool> &heard)
{
    for (size_t s = 0; s < heard.size(); ++s) {
        if (heard[s]) {
            unreadableFrom = -1;
            continue;
        }
        std::memset(data + qint64(s) * DiscTime::SectorBytes, 0, DiscTime::SectorBytes);
        const qint64 at = qint64(sector) + qint64(s);
        if (unreadableUpTo(at * DiscTime::SamplesPerSector, (at + 1) * DiscTime::SamplesPerSector))
            return true;
    }
    return false;
}

bool DiscSource::late(int sector, qint64 tryNs) const
{
    const qint64 sound = soundAt(tryNs);
    return sound >= 0 && sound > qint64(sector) * DiscTime::SamplesPerSector;
}

bool DiscSource::unreadableUpTo(qint64 first, qint64 end)
{
    if (unreadableFrom < 0) {
        unreadableFrom = first;
        qWarning("CD: sector %lld unreadable; playing silence in its place", first / DiscTime::SamplesPerSector);
    }
    if (end - unreadableFrom < GiveUpSamples)
        return false;
    qWarning("CD: sectors %lld to %lld unreadable; the track stops there", unreadableFrom / DiscTime::SamplesPerSector,
             (end - 1) / DiscTime::SamplesPerSector);
    return true;
}

qint64 DiscSource::soundAt(qint64 aheadNs) const
{
    if (anchorSample < 0)
        return -1;
    return anchorSample
           + qint64(gst_util_uint64_scale(guint64(std::max<qint64>(0, now() + aheadNs - anchorTime)),
                                          DiscTime::SampleRate, GST_SECOND));
}

void DiscSource::anchorSound(qint64 next)
{
    // A range's first read had its grace; once it has gone out, the sink plays it at once.
    anchorTime = std::min(anchorTime, now());
    // The sink tells where its sound is, but never past what it was given: a
    // sink that ran dry is left out, the last anchor going on at the sound's pace.
    GstPad *pad = gst_element_get_static_pad(GST_ELEMENT(appsrc), "src");
    gint64 position = -1;
    const bool told = gst_pad_peer_query_position(pad, GST_FORMAT_TIME, &position) && position >= 0;
    gst_object_unref(pad);
    const qint64 sample =
        told ? qint64(gst_util_uint64_scale(guint64(position), DiscTime::SampleRate, GST_SECOND)) : -1;
    if (sample < 0 || sample >= next)
        return;
    anchorSample = sample;
    anchorTime = now();
}

qint64 DiscSource::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool DiscSource::readOnce(int sector, int count, char *data)
{
    const qint64 start = now();
    const bool read = medium.readAudio(sector, count, data);
    (read ? goodReadNs : badReadNs) = now() - start;
    return read;
}
