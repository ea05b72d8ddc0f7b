#include "CdDevice.h"

#include "DiscSource.h"
#include "MediaControl.h"
#include "platform/Numbers.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr int FramesPerSecond = 75;

qint32 packedLength(qint64 frames)
{
    return Numbers::PackMsf(int(frames / (60 * FramesPerSecond)), int(frames / FramesPerSecond % 60),
                            int(frames % FramesPerSecond));
}

CdIo_t *openDrive()
{
    // The program keeps no log; libcdio's warnings about odd images would only clutter stderr.
    cdio_loglevel_default = CDIO_LOG_ERROR;
    const QByteArray named = qgetenv("VANTREL_CD_DEVICE");
    if (!named.isEmpty())
        return cdio_open(named.constData(), DRIVER_UNKNOWN);
    char *drive = cdio_get_default_device(nullptr);
    if (!drive)
        return nullptr;
    CdIo_t *cdio = cdio_open(drive, DRIVER_UNKNOWN);
    std::free(drive);
    return cdio;
}

bool isImage(CdIo_t *cdio)
{
    const driver_id_t driver = cdio_get_driver_id(cdio);
    return driver == DRIVER_BINCUE || driver == DRIVER_NRG || driver == DRIVER_CDRDAO;
}

} // namespace

qint64 CdDevice::timeOfFrame(qint64 frame)
{
    return qint64(gst_util_uint64_scale(guint64(frame), GST_SECOND, FramesPerSecond));
}

qint64 CdDevice::frameOfTime(qint64 time)
{
    // Floor, except that a frame's own start, short of the exact time by under 1 ns
    // (under 75 once multiplied), still maps onto that frame.
    return (time * FramesPerSecond + FramesPerSecond - 1) / GST_SECOND;
}

std::unique_ptr<CdDevice> CdDevice::open(const SinkFactory &audioSink)
{
    CdIo_t *cdio = openDrive();
    if (!cdio)
        return nullptr;
    // The drive's change flag may predate this reading of the disc.
    cdio_get_media_changed(cdio);
    GstElement *pipeline = gst_pipeline_new("cd");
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
        gst_object_unref(gst_object_ref_sink(pipeline));
        cdio_destroy(cdio);
        return nullptr;
    }
    std::unique_ptr<CdDevice> device(new CdDevice(pipeline, volume, cdio, appsrc));
    if (!gst_element_link_many(appsrc, volume, convert, resample, sink, nullptr) || !device->readToc()
        || !device->preroll())
        return nullptr;
    return device;
}

CdDevice::CdDevice(GstElement *pipeline, GstElement *volume, CdIo_t *cdio, GstElement *appsrc)
    : MediaDevice(pipeline, volume)
    , cdio(cdio)
    , image(isImage(cdio))
    , source(std::make_unique<DiscSource>(cdio, GST_APP_SRC(appsrc)))
{
}

CdDevice::~CdDevice()
{
    shutDown();
    source.reset();
    if (cdio)
        cdio_destroy(cdio);
}

bool CdDevice::readToc()
{
    firstTrack = cdio_get_first_track_num(cdio);
    const int count = cdio_get_num_tracks(cdio);
    if (firstTrack == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return false;
    QList<Track> tracks;
    std::optional<qint64> firstAudio;
    for (int t = firstTrack; t < firstTrack + count; ++t) {
        const lsn_t start = cdio_get_track_lsn(cdio, track_t(t));
        const lsn_t end = cdio_get_track_lsn(cdio, track_t(t + 1 < firstTrack + count ? t + 1 : CDIO_CDROM_LEADOUT_TRACK));
        if (start == CDIO_INVALID_LSN || end == CDIO_INVALID_LSN || end < start)
            return false;
        const bool audio = cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO;
        tracks.append({timeOfFrame(start), timeOfFrame(end), audio});
        if (audio && !firstAudio)
            firstAudio = tracks.last().start;
    }
    const qint64 home = firstAudio.value_or(tracks.first().start);
    setTracks(tracks, home);
    source->setRange(home, home);
    return true;
}

bool CdDevice::hasFormat(int format) const
{
    return format == MediaControl::FormatMilliseconds || format == MediaControl::FormatTmsf;
}

int CdDevice::naturalFormat() const
{
    return MediaControl::FormatTmsf;
}

qint32 CdDevice::trackLength(qint32 track, int format) const
{
    const qint32 index = track - firstTrack;
    if (index < 0 || index >= table().size())
        return 0;
    const Track &t = table()[index];
    if (format == MediaControl::FormatTmsf)
        return packedLength(frameOfTime(t.end) - frameOfTime(t.start));
    return qint32((t.end - t.start) / GST_MSECOND);
}

qint32 CdDevice::position(int format) const
{
    if (!hasMedium())
        return 0;
    const Place here = place();
    if (format != MediaControl::FormatTmsf)
        return qint32(here.time / GST_MSECOND);
    const qint64 frames = frameOfTime(here.time) - frameOfTime(table()[here.track].start);
    return Numbers::PackTmsf(firstTrack + here.track, int(frames / (60 * FramesPerSecond)),
                             int(frames / FramesPerSecond % 60), int(frames % FramesPerSecond));
}

std::optional<qint64> CdDevice::timeOf(qint32 value, int format) const
{
    if (format != MediaControl::FormatTmsf)
        return value < 0 ? std::nullopt : std::optional(timeOfFrame(qint64(value) * FramesPerSecond / 1000));
    const int index = Numbers::ByteOf(value, 0) - firstTrack;
    if (index < 0 || index >= table().size())
        return std::nullopt;
    const qint64 offset = qint64(Numbers::ByteOf(value, 1)) * 60 * FramesPerSecond
                          + Numbers::ByteOf(value, 2) * FramesPerSecond + Numbers::ByteOf(value, 3);
    return timeOfFrame(frameOfTime(table()[index].start) + offset);
}

bool CdDevice::seek(qint64 start, qint64 end)
{
    if (!source) // ejected
        return false;
    source->setRange(start, end);
    return MediaDevice::seek(start, end);
}

qint64 CdDevice::steppedTime(qint64 time, int frames) const
{
    return timeOfFrame(frameOfTime(time) + frames);
}

bool CdDevice::mediumChanged()
{
    return cdio && cdio_get_media_changed(cdio) == 1;
}

void CdDevice::eject()
{
    if (!hasMedium())
        return;
    // The pipeline stops, its streaming thread joined, before the source and then the disc it reads go.
    releaseMedium();
    source.reset();
    // Ejecting an image would free its data under libcdio's feet; an image is only let go.
    if (!image)
        cdio_eject_media(&cdio);
    if (cdio)
        cdio_destroy(cdio);
    cdio = nullptr;
}
