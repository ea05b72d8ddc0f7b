#include "MediaDevice.h"

#include "MediaCodes.h"

#include <algorithm>
#include <memory>

namespace {

// Long enough for a soundfont to load on a busy machine; the worker waits, never the GUI, and an error ends it at once.
constexpr GstClockTime PrerollLimit = 10 * GST_SECOND;
constexpr GstClockTime PrerollSlice = 10 * GST_MSECOND;

// A minute without play: the user has most likely moved on, and a drive may spin down meanwhile.
std::atomic<int> restAfterMs = 60 * 1000;

// The pulsesinks of a process share one sound-server mainloop, freed by the last of
// them to leave READY, and a sink reaches it unguarded in a caps query from a streaming
// thread or a mute: a sink whose pipeline is being freed, or whose connection failed,
// then finds it freed under it by another device's teardown and aborts the process.
// One sink of our own held in READY from the first pulsesink on keeps it for good.
void keepSoundServerMainloop(GstBin *, GstBin *, GstElement *element, gpointer)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || !g_str_equal(GST_OBJECT_NAME(factory), "pulsesink"))
        return;
    static GstElement *const keeper = [factory] {
        GstElement *sink = gst_element_factory_create(factory, "mainloop-keeper");
        if (sink && gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
            gst_element_set_state(sink, GST_STATE_NULL);
            gst_object_unref(gst_object_ref_sink(sink));
            return static_cast<GstElement *>(nullptr);
        }
        return sink;
    }();
    Q_UNUSED(keeper);
}

} // namespace

MediaDevice::MediaDevice(GstElement *pipeline, GstElement *muteTarget, GstElement *idleSource)
    : pipeline(pipeline)
    , muteTarget(muteTarget)
    , idleSource(idleSource)
{
    gst_object_ref_sink(pipeline);
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(keepSoundServerMainloop), nullptr);
    trackChange.setSingleShot(true);
    connect(&trackChange, &QTimer::timeout, this, [this] {
        emit stateChanged();
        watchTrackChange();
    });
    resting.setSingleShot(true);
    connect(&resting, &QTimer::timeout, this, &MediaDevice::rest);
    // A bus watch would need GLib's main loop, which Qt's event loop need not be.
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, &MediaDevice::onSyncMessage, this, nullptr);
    gst_object_unref(bus);
}

MediaDevice::~MediaDevice()
{
    stopPipeline();
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
}

GstElement *MediaDevice::makeElement(const char *factory)
{
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element)
        qWarning("Cannot open the device: GStreamer has no element \"%s\"", factory);
    return element;
}

void MediaDevice::stopPipeline()
{
    gst_element_set_state(pipeline, GST_STATE_NULL);
}

bool MediaDevice::preroll()
{
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    // An error need not fail the state change: it ends the wait at once.
    for (GstClockTime waited = 0; waited < PrerollLimit && !failed; waited += PrerollSlice) {
        const GstStateChangeReturn result = gst_element_get_state(pipeline, nullptr, nullptr, PrerollSlice);
        if (result != GST_STATE_CHANGE_ASYNC)
            return result == GST_STATE_CHANGE_SUCCESS && !failed;
    }
    return false;
}

void MediaDevice::setRestAfter(int milliseconds)
{
    restAfterMs = milliseconds;
}

void MediaDevice::idle()
{
    // After an error the pipeline starts afresh from READY where it can.
    if (idleInReady || (failed && idleSource))
        rest();
    else
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
}

void MediaDevice::rest()
{
    if (!idleSource)
        return;
    idleInReady = true;
    gst_element_set_state(pipeline, GST_STATE_READY);
}

void MediaDevice::restUnlessPlayed()
{
    if (state == State::Stopped)
        rest();
}

void MediaDevice::setTracks(const QList<Track> &tracks, qint64 startTime)
{
    trackTable = tracks;
    parked = startTime;
    rangeStart = startTime;
    rangeEnd = mediaEnd();
}

int MediaDevice::mode() const
{
    switch (state) {
    case State::NoMedium:
        return MediaCodes::ModeOpen;
    case State::Stopped:
        return MediaCodes::ModeStopped;
    case State::Paused:
        return MediaCodes::ModePaused;
    case State::Playing:
        break;
    }
    return seeking ? MediaCodes::ModeSeeking : MediaCodes::ModePlaying;
}

MediaDevice::Place MediaDevice::place() const
{
    qint64 time = parked;
    if (state == State::Playing && !seeking) {
        gint64 position = 0;
        if (gst_element_query_position(pipeline, GST_FORMAT_TIME, &position))
            time = std::clamp(qint64(position), rangeStart, rangeEnd);
    }
    const bool atRangeEnd = time == rangeEnd && time > 0;
    return {trackIndexAt(atRangeEnd ? time - 1 : time), time};
}

qint64 MediaDevice::mediaEnd() const
{
    return trackTable.isEmpty() ? 0 : trackTable.last().end;
}

int MediaDevice::trackIndexAt(qint64 time) const
{
    int index = 0;
    while (index + 1 < trackTable.size() && trackTable[index + 1].start <= time)
        ++index;
    return index;
}

qint64 MediaDevice::playableEnd(qint64 time) const
{
    int index = trackIndexAt(time);
    if (!trackTable[index].playable)
        return time;
    while (index + 1 < trackTable.size() && trackTable[index + 1].playable)
        ++index;
    return trackTable[index].end;
}

void MediaDevice::play(std::optional<qint64> from, std::optional<qint64> to)
{
    if (!hasMedium())
        return;
    const qint64 start = from.value_or(place().time);
    if (start < 0 || start > mediaEnd() || !trackTable[trackIndexAt(start)].playable)
        return;
    const qint64 end = std::min(to.value_or(mediaEnd()), playableEnd(start));
    if (end < start)
        return;
    run(start, end);
}

void MediaDevice::run(qint64 start, qint64 end)
{
    if (start == end) {
        // Nothing to play: the device simply stands at the end of the range.
        idle();
    } else if (!seek(start, end) || gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        return;
    }
    parked = start;
    rangeStart = start;
    rangeEnd = end;
    seeking = start != end;
    setState(start == end ? State::Stopped : State::Playing);
}

bool MediaDevice::seek(qint64 start, qint64 end)
{
    GstEvent *event =
        gst_event_new_seek(1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                           GST_SEEK_TYPE_SET, start, GST_SEEK_TYPE_SET, end);
    // Counted first: the seek's own messages may come before sending it returns.
    ++lastSeek;
    // A pipeline at rest has no running pads to take the seek to its source;
    // the source keeps it and starts there.
    if (!gst_element_send_event(idleInReady ? idleSource : pipeline, event))
        return false;
    idleInReady = false;
    return true;
}

void MediaDevice::resume()
{
    if (state == State::Paused)
        run(parked, rangeEnd);
}

void MediaDevice::pause()
{
    if (state != State::Playing)
        return;
    // Read once paused: where the sound stopped, which is where a resume goes on.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    parked = place().time;
    setState(State::Paused);
}

void MediaDevice::stop()
{
    if (state == State::Playing)
        parked = place().time;
    if (state == State::Playing || state == State::Paused)
        idle();
    if (hasMedium())
        setState(State::Stopped);
}

void MediaDevice::previousTrack(bool earlier)
{
    if (!hasMedium())
        return;
    int index = place().track;
    if (earlier) {
        int earlier = index - 1;
        while (earlier >= 0 && !trackTable[earlier].playable)
            --earlier;
        if (earlier >= 0)
            index = earlier;
    }
    if (trackTable[index].playable)
        moveTo(trackTable[index].start);
}

void MediaDevice::nextTrack()
{
    if (!hasMedium())
        return;
    int index = place().track + 1;
    while (index < trackTable.size() && !trackTable[index].playable)
        ++index;
    moveTo(index < trackTable.size() ? trackTable[index].start : mediaEnd());
}

void MediaDevice::step(int frames)
{
    if (!hasMedium() || state == State::Playing)
        return;
    const qint64 target = steppedTime(place().time, frames);
    if (target >= 0 && target <= mediaEnd())
        moveTo(target);
}

void MediaDevice::moveTo(qint64 target)
{
    if (state == State::Playing) {
        run(target, target < rangeEnd ? rangeEnd : playableEnd(target));
        return;
    }
    parked = target;
    rangeStart = target;
    if (target >= rangeEnd)
        rangeEnd = playableEnd(target);
    emit stateChanged();
}

void MediaDevice::setMuted(bool muted)
{
    g_object_set(muteTarget, "mute", gboolean(muted), nullptr);
}

void MediaDevice::silence()
{
    setMuted(true);
    trackChange.stop();
    resting.stop();
}

void MediaDevice::watchTrackChange()
{
    trackChange.stop();
    if (state != State::Playing || seeking)
        return;
    const Place here = place();
    const int next = here.track + 1;
    if (next < trackTable.size() && trackTable[next].start < rangeEnd)
        // Not sooner than the position's own granularity: a wake just short of the track would come again at once.
        trackChange.start(std::max(20, int((trackTable[next].start - here.time) / GST_MSECOND) + 1));
}

void MediaDevice::releaseMedium()
{
    gst_element_set_state(pipeline, GST_STATE_NULL);
    idleInReady = false;
    trackTable.clear();
    parked = rangeStart = rangeEnd = 0;
    seeking = false;
    setState(State::NoMedium);
}

void MediaDevice::setState(State next)
{
    state = next;
    if ((next == State::Stopped || next == State::Paused) && idleSource && !idleInReady)
        resting.start(restAfterMs);
    else
        resting.stop();
    watchTrackChange();
    emit stateChanged();
}

GstBusSyncReply MediaDevice::onSyncMessage(GstBus *, GstMessage *message, gpointer device)
{
    auto *self = static_cast<MediaDevice *>(device);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_WARNING: {
        GError *error = nullptr;
        gchar *details = nullptr;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            gst_message_parse_error(message, &error, &details);
        else
            gst_message_parse_warning(message, &error, &details);
        qWarning("%s from %s: %s (%s)", GST_MESSAGE_TYPE_NAME(message), GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
                 error->message, details ? details : "");
        g_error_free(error);
        g_free(details);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
            break;
        self->failed = true;
        [[fallthrough]];
    }
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_CLOCK_LOST: {
        // Stamped now with the seek it follows: the GUI thread may see it only after newer seeks.
        const quint64 seek = self->lastSeek;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE)
            self->prerolledSeek = seek;
        const bool afterPreroll = self->prerolledSeek == seek;
        // To the device's own thread; a message still queued when the device goes is dropped with it.
        std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
        QMetaObject::invokeMethod(
            self,
            [self, held, seek, afterPreroll] {
                self->onBusMessage(held.get(), seek == self->lastSeek && afterPreroll);
            },
            Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    // Dropping it is ours to do: a message left holds its source, and through it the pipeline, for ever.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void MediaDevice::haltAt(qint64 time)
{
    parked = time;
    seeking = false;
    idle();
    setState(State::Stopped);
}

void MediaDevice::onBusMessage(GstMessage *message, bool ofLatestSeek)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        if (seeking && ofLatestSeek) {
            seeking = false;
            watchTrackChange();
            emit stateChanged();
        }
        break;
    case GST_MESSAGE_EOS:
        // An end left over from a range that a newer "Play" replaced is not this range's end.
        if (state == State::Playing && ofLatestSeek)
            haltAt(rangeEnd);
        break;
    case GST_MESSAGE_ERROR:
        if (state == State::Playing)
            haltAt(place().time);
        break;
    case GST_MESSAGE_CLOCK_LOST:
        // The pipeline picks a new clock on its way back to playing.
        if (state == State::Playing) {
            gst_element_set_state(pipeline, GST_STATE_PAUSED);
            gst_element_set_state(pipeline, GST_STATE_PLAYING);
        }
        break;
    default:
        break;
    }
}
