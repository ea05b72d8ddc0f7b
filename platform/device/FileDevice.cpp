/*
 * Turns a media file into a prerolled playbin device, or into nothing when any step fails. The
 * kind of media is settled first, from the content and then the name, because it decides the sinks
 * and the playbin flags. Preroll comes next, with probes on both sinks to show that data really
 * flowed; only then are the duration and frame rate asked for. The remaining methods convert
 * between the base class's nanosecond timeline and milliseconds.
 */
#include "FileDevice.h"

#include "MediaCodes.h"
#include "platform/disc/DiscTime.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gst/base/gsttypefindhelper.h>
#include <gst/video/video.h>

#include <atomic>
#include <memory>
#include <string_view>
#include <utility>

namespace {

enum class Kind { Wave, Midi, Avi };

// Audio has no frames of its own: it steps as a disc does.
constexpr qint64 AudioFrameTime = GST_SECOND / DiscTime::FramesPerSecond;
// FluidSynth's own gain is very quiet next to the other devices.
constexpr double SynthGain = 1.0;
// playbin's flags: video, audio, software volume.
constexpr guint PlayVideo = 0x1, PlayAudio = 0x2, SoftVolume = 0x10;

// Type finding's names for what playbin plays as each kind: RF64 is a WAVE
// too, and a RIFF-wrapped sequence a MIDI file.
constexpr std::pair<std::string_view, Kind> ContentKinds[] = {
    {"audio/x-wav", Kind::Wave},     {"audio/x-rf64", Kind::Wave},   {"audio/midi", Kind::Midi},
    {"audio/riff-midi", Kind::Midi}, {"video/x-msvideo", Kind::Avi},
};

// Gives none for a file that cannot be opened, for unrecognised data, and also for a recognised
// type outside the table; in each case the caller falls back to the name.
std::optional<Kind> kindOfContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(4096);
    GstCaps *caps = gst_type_find_helper_for_data(nullptr, reinterpret_cast<const guint8 *>(head.constData()),
                                                  gsize(head.size()), nullptr);
    if (!caps)
        return std::nullopt;
    const std::string_view name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    std::optional<Kind> kind;
    for (const auto &[found, itsKind] : ContentKinds)
        if (name == found)
            kind = itsKind;
    gst_caps_unref(caps);
    return kind;
}

// Looks only at the last suffix, in any case: "A.MID" is a MIDI file, "a.wav.txt" is nothing.
std::optional<Kind> kindOfName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"wav")
        return Kind::Wave;
    if (suffix == u"mid" || suffix == u"midi")
        return Kind::Midi;
    if (suffix == u"avi")
        return Kind::Avi;
    return std::nullopt;
}

// Neither named type accepts MIDI, so a sequence opens only with an empty type. Any other type
// name refuses every kind.
bool typeAccepts(const QString &type, Kind kind)
{
    if (type.isEmpty())
        return true;
    if (type.compare(u"WaveAudio", Qt::CaseInsensitive) == 0)
        return kind == Kind::Wave;
    if (type.compare(u"AVIVideo", Qt::CaseInsensitive) == 0)
        return kind == Kind::Avi;
    return false;
}

// Notes, from the streaming threads, whether any data reached a sink: a file
// cut short after its headers prerolls as if it were fine, with nothing in it.
// The probe keeps its own share of the flag, as a streaming thread may still be
// in it when the watch goes.
class ArrivalWatch
{
public:
    explicit ArrivalWatch(GstElement *sink)
        : pad(gst_element_get_static_pad(sink, "sink"))
    {
        // Without a static pad called "sink" no probe is set, and anyArrived() stays false.
        if (pad)
            probe = gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                                      &ArrivalWatch::onData, new Flag(arrived), &ArrivalWatch::release);
    }
    ~ArrivalWatch()
    {
        if (pad) {
            gst_pad_remove_probe(pad, probe);
            gst_object_unref(pad);
        }
    }
    ArrivalWatch(const ArrivalWatch &) = delete;
    ArrivalWatch &operator=(const ArrivalWatch &) = delete;
    bool anyArrived() const { return *arrived; }

private:
    using Flag = std::shared_ptr<std::atomic<bool>>;

    static GstPadProbeReturn onData(GstPad *, GstPadProbeInfo *, gpointer flag)
    {
        (*static_cast<Flag *>(flag))->store(true);
        // Lets the data go on to the sink and leaves the probe in place.
        return GST_PAD_PROBE_OK;
    }
    static void release(gpointer flag) { delete static_cast<Flag *>(flag); }

    GstPad *const pad;
    gulong probe = 0;
    const Flag arrived = std::make_shared<std::atomic<bool>>(false);
};

// Called for each element playbin sets up. The factory name is checked first because "synth-gain"
// is a property of the synthesizer, not of elements in general.
void onElementSetup(GstElement *, GstElement *element, gpointer)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (factory && g_str_equal(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fluiddec"))
        g_object_set(element, "synth-gain", SynthGain, nullptr);
}

} // namespace

std::unique_ptr<FileDevice> FileDevice::open(const QString &type, const QString &path, const SinkFactory &audioSink,
                                             const SinkFactory &videoSink)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    // Content wins over the name: a WAVE file called "x.avi" is opened as sound, and refused if
    // "AVIVideo" was asked for.
    std::optional<Kind> kind = kindOfContent(path);
    if (!kind)
        kind = kindOfName(path);
    if (!kind || !typeAccepts(type, *kind))
        return nullptr;
    GstElement *playbin = makeElement("playbin");
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    GstElement *sound = audioSink();
    // Sound-only files get a sink for pictures too, so that playbin never makes its own.
    GstElement *picture = *kind == Kind::Avi ? videoSink() : makeElement("fakesink");
    if (!playbin || !sound || !picture) {
        if (!sound || !picture)
            qWarning("Cannot open %s: no sink to play it into", qPrintable(path));
        // A new element has only a floating reference. Sinking makes it an owned one, which the
        // unref then drops, freeing the element.
        for (GstElement *made : {playbin, sound, picture})
            if (made)
                gst_object_unref(gst_object_ref_sink(made));
        return nullptr;
    }
    // This replaces playbin's whole flag word, so whatever is not listed is off: 0x13 for an AVI,
    // 0x12 for sound.
    g_object_set(playbin, "uri", uri.constData(), "audio-sink", sound, "video-sink", picture, "flags",
                 *kind == Kind::Avi ? PlayVideo | PlayAudio | SoftVolume : PlayAudio | SoftVolume, nullptr);
    // Connected before the preroll, during which the decoding elements are made.
    g_signal_connect(playbin, "element-setup", G_CALLBACK(onElementSetup), nullptr);
    // The probes must be in place before the preroll, or the first buffers would pass unseen. Each
    // watch holds its own pad reference, so it can still remove its probe after a failed device
    // has been freed.
    const ArrivalWatch heard(sound), seen(picture);
    std::unique_ptr<FileDevice> device(new FileDevice(playbin));
    // The order matters: arrivals and duration mean something only after the preroll. Data at
    // either sink is enough, so an AVI without sound still opens.
    if (!device->preroll() || !(heard.anyArrived() || seen.anyArrived()) || !device->readLength())
        return nullptr;
    device->readFrameTime();
    return device;
}

// playbin is its own mute target. No idle source is passed, so rest() does nothing and a stopped
// file waits in PAUSED.
FileDevice::FileDevice(GstElement *playbin)
    : MediaDevice(playbin, playbin)
    , frameTime(AudioFrameTime)
{
}

// An unknown or zero duration fails the open. Otherwise the single playable track runs from 0 to
// the duration, and the device stands at its start.
bool FileDevice::readLength()
{
    gint64 duration = 0;
    if (!gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) || duration <= 0)
        return false;
    length = duration;
    setTracks({{0, length, true}}, 0);
    return true;
}

// Keeps the audio step unless the video caps give a usable rate; a variable rate, given as 0/1,
// does not. At 30000/1001 frames a second a frame lasts 33366666 ns, rounded down.
void FileDevice::readFrameTime()
{
    GstPad *pad = nullptr;
    g_signal_emit_by_name(pipeline, "get-video-pad", 0, &pad);
    if (!pad)
        return;
    if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps) && info.fps_n > 0 && info.fps_d > 0)
            frameTime = qint64(gst_util_uint64_scale(GST_SECOND, guint64(info.fps_d), guint64(info.fps_n)));
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
}

bool FileDevice::hasFormat(int format) const
{
    return format == MediaCodes::FormatMilliseconds;
}

int FileDevice::naturalFormat() const
{
    return MediaCodes::FormatMilliseconds;
}

qint32 FileDevice::trackLength(qint32, int) const
{
    return qint32(length / GST_MSECOND);
}

qint32 FileDevice::position(int) const
{
    return qint32(place().time / GST_MSECOND);
}

// Widened before multiplying: 5000 ms is 5000000000 ns, too large for 32 bits. A time past the end
// is not refused here; play() ignores such a start.
std::optional<qint64> FileDevice::timeOf(qint32 value, int) const
{
    return value < 0 ? std::nullopt : std::optional(qint64(value) * GST_MSECOND);
}

// With 40 ms frames, two back from 1 s gives 920 ms. The result may lie outside the media; step()
// drops those.
qint64 FileDevice::steppedTime(qint64 time, int frames) const
{
    return time + frames * frameTime;
}
