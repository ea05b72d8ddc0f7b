/*
 * Plays a disc's audio through a GStreamer pipeline and converts between the pipeline's
 * nanoseconds, disc frames and the packed or millisecond values that callers use. open builds the
 * pipeline, has readToc fill the track table and the source's range, and only then prerolls. From
 * there position and timeOf work from that table, while seek moves the source's range together
 * with the pipeline.
 */
#include "CdDevice.h"

#include "MediaCodes.h"
#include "platform/Numbers.h"
#include "platform/disc/DiscMedium.h"
#include "platform/disc/DiscSource.h"
#include "platform/disc/DiscTime.h"

#include <gst/audio/gstaudiobasesink.h>

#include <algorithm>
#include <array>

namespace {

// Where a stopped disc waits: its first audio track, or its first track when it has none.
const DiscMedium::Track &homeTrack(const DiscMedium::Toc &toc)
{
    // The list must not be empty; open refuses such a disc. With data in track 1 and audio in
    // track 2, this gives track 2.
    const auto audio =
        std::find_if(toc.tracks.begin(), toc.tracks.end(), [](const DiscMedium::Track &t) { return t.audio; });
    return audio == toc.tracks.end() ? toc.tracks.first() : *audio;
}

void unslave(GstBin *, GstBin *, GstElement *element, gpointer)
{
    // This also runs for elements inside nested bins, so it catches a sink that autoaudiosink
    // creates within itself.
    if (GST_IS_AUDIO_BASE_SINK(element))
        g_object_set(element, "slave-method", GST_AUDIO_BASE_SINK_SLAVE_NONE, nullptr);
}

// A PulseAudio sink's own clock can leap far ahead after a flushing seek on a stream that
// stayed open through pauses, and never comes back: every later sample is then "late" and
// the stream plays silence. The disc keeps time by the system clock instead, and its sink
// writes on without correcting against its own clock.
void keepTimeByTheSystemClock(GstElement *pipeline)
{
    GstClock *clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), clock);
    gst_object_unref(clock);
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(unslave), nullptr);
}

} // namespace

std::unique_ptr<CdDevice> CdDevice::open(std::unique_ptr<DiscMedium> medium, const SinkFactory &audioSink)
{
    if (!medium || medium->toc().tracks.isEmpty())
        return nullptr;
    GstElement *pipeline = gst_pipeline_new("cd");
    keepTimeByTheSystemClock(pipeline);
    GstElement *appsrc = makeElement("appsrc");
    GstElement *volume = makeElement("volume");
    GstElement *convert = makeElement("audioconvert");
    GstElement *resample = makeElement("audioresample");
    GstElement *sink = audioSink();
    const std::array elements{appsrc, volume, convert, resample, sink};
    for (GstElement *element : elements)
        if (element)
            gst_bin_add(GST_BIN(pipeline), element);
    if (std::find(elements.begin(), elements.end(), nullptr) != elements.end()) {
        // The elements that could be made are already in the pipeline, so dropping it frees them
        // too. It has only a floating reference so far, which must be sunk before it can be
        // dropped.
        gst_object_unref(gst_object_ref_sink(pipeline));
        return nullptr;
    }
    std::unique_ptr<CdDevice> device(new CdDevice(pipeline, volume, std::move(medium), appsrc));
    if (!gst_element_link_many(appsrc, volume, convert, resample, sink, nullptr))
        return nullptr;
    // The table and the range have to stand before prerolling, which needs the first audio to
    // reach the sink.
    device->readToc();
    if (!device->preroll())
        return nullptr;
    return device;
}

// The source is given the member, not the moved-from parameter; medium is declared first, so it is
// set by then.
CdDevice::CdDevice(GstElement *pipeline, GstElement *volume, std::unique_ptr<DiscMedium> disc, GstElement *appsrc)
    : MediaDevice(pipeline, volume, appsrc)
    , medium(std::move(disc))
    , source(std::make_unique<DiscSource>(*medium, GST_APP_SRC(appsrc)))
{
}

CdDevice::~CdDevice()
{
    // The pipeline stops while the source can still answer it, and the source goes before the
    // medium it refers to.
    stopPipeline();
    source.reset();
}

void CdDevice::readToc()
{
    // The table never changes once the medium is open, so reading it beside the source's reads is safe.
    const DiscMedium::Toc &toc = medium->toc();
    // Table index and disc number differ by this: on a disc that starts at track 5, track 7 is
    // index 2.
    firstTrack = toc.tracks.first().number;
    QList<Track> tracks;
    for (const DiscMedium::Track &t : toc.tracks)
        tracks.append({DiscTime::timeOfFrame(t.firstSector), DiscTime::timeOfFrame(t.endSector), t.audio});
    const qint64 home = DiscTime::timeOfFrame(homeTrack(toc).firstSector);
    setTracks(tracks, home);
    source->setRange(home, home);
}

bool CdDevice::hasFormat(int format) const
{
    return format == MediaCodes::FormatMilliseconds || format == MediaCodes::FormatTmsf;
}

int CdDevice::naturalFormat() const
{
    return MediaCodes::FormatTmsf;
}

qint32 CdDevice::lengthOf(const DiscMedium::Toc &toc, qint32 track, int format)
{
    const DiscMedium::Track *found = toc.track(track);
    if (!found)
        return 0;
    if (format == MediaCodes::FormatTmsf)
        return DiscTime::packedMsf(found->endSector - found->firstSector);
    return qint32((DiscTime::timeOfFrame(found->endSector) - DiscTime::timeOfFrame(found->firstSector)) / GST_MSECOND);
}

qint32 CdDevice::homeOf(const DiscMedium::Toc &toc, int format)
{
    const DiscMedium::Track &home = homeTrack(toc);
    if (format == MediaCodes::FormatTmsf)
        return Numbers::PackTmsf(home.number, 0, 0, 0);
    return qint32(DiscTime::timeOfFrame(home.firstSector) / GST_MSECOND);
}

qint32 CdDevice::trackLength(qint32 track, int format) const
{
    return medium ? lengthOf(medium->toc(), track, format) : 0;
}

qint32 CdDevice::position(int format) const
{
    if (!hasMedium())
        return 0;
    const Place here = place();
    if (format != MediaCodes::FormatTmsf)
        return qint32(here.time / GST_MSECOND);
    // Both places become frame numbers before subtracting, so the offset is a whole count of
    // frames from the track's start.
    const qint64 frames = DiscTime::frameOfTime(here.time) - DiscTime::frameOfTime(table()[here.track].start);
    return DiscTime::packedTmsf(firstTrack + here.track, frames);
}

std::optional<qint64> CdDevice::timeOf(qint32 value, int format) const
{
    // Milliseconds are rounded down to a frame: 1010 gives 75.75, so frame 75, one second in. The
    // product is taken in 64 bits, as a large value would overflow 32.
    if (format != MediaCodes::FormatTmsf)
        return value < 0 ? std::nullopt
                         : std::optional(DiscTime::timeOfFrame(qint64(value) * DiscTime::FramesPerSecond / 1000));
    const int index = Numbers::ByteOf(value, 0) - firstTrack;
    if (index < 0 || index >= table().size())
        return std::nullopt;
    // UnknownLength moved up a byte leaves 127 in the frames byte and zero minutes and seconds.
    // With 3 in the track byte and firstTrack 1, this gives the end of track 3.
    if ((value & ~0xFF) == UnknownLength << 8)
        return table()[index].end;
    return DiscTime::timeOfFrame(DiscTime::frameOfTime(table()[index].start) + DiscTime::framesAt(value, 1));
}

bool CdDevice::seek(qint64 start, qint64 end)
{
    // The source gets the range before the pipeline seeks, so the data the seek asks for come from
    // the new place.
    source->setRange(start, end);
    return MediaDevice::seek(start, end);
}

qint64 CdDevice::steppedTime(qint64 time, int frames) const
{
    // Stepping by frame number keeps repeated steps from gathering rounding errors; a negative
    // count steps back.
    return DiscTime::timeOfFrame(DiscTime::frameOfTime(time) + frames);
}
