#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <optional>

// Makes a fresh sink element each time it is called; the pipeline takes it over.
using SinkFactory = std::function<GstElement *()>;

// Thread rule: made on the engine's worker, used on the GUI thread, freed on a thread of its own; bus messages
// come queued to its thread; its state changes wait on streaming threads, at most a preroll's limit.
// One open medium behind the device control: a GStreamer pipeline and the
// medium's tracks on one timeline in nanoseconds. The pipeline only runs while
// playing; otherwise it waits paused, its sound-server stream kept corked, so
// that the next play need not wait for a new stream to fill. A device whose
// source can start anywhere lets go of the sound server until its first play
// and after a long idle.
// Subclasses build the pipeline, fill the track table and translate packed values.
class MediaDevice : public QObject
{
    Q_OBJECT

public:
    ~MediaDevice() override;

    virtual bool hasFormat(int format) const = 0;
    // The format the device starts in.
    virtual int naturalFormat() const = 0;
    virtual qint32 trackLength(qint32 track, int format) const = 0;
    virtual qint32 position(int format) const = 0;
    // A packed value as a time on the timeline; none when it names no place.
    virtual std::optional<qint64> timeOf(qint32 value, int format) const = 0;
    virtual bool canEject() const { return false; }

    // An element of the factory's kind; none, with the reason logged, when GStreamer has no such element.
    static GstElement *makeElement(const char *factory);

    qint32 tracks() const { return qint32(trackTable.size()); }
    int mode() const;
    bool isPlaying() const { return state == State::Playing; }
    bool isPaused() const { return state == State::Paused; }
    bool hasMedium() const { return state != State::NoMedium; }

    // From `from` (else where the device stands) to `to` (else the end), both
    // clamped to the playable stretch; nothing happens when `from` is not playable.
    void play(std::optional<qint64> from, std::optional<qint64> to);
    void resume();
    void pause();
    void stop();
    // To the start of the current track; with `earlier`, of the playable track before it.
    void previousTrack(bool earlier);
    void nextTrack();
    // Moves `frames` frames forward (negative: back), never while playing.
    void step(int frames);
    void setMuted(bool muted);
    // Mutes it and stops its timers, before it leaves for the thread that frees it.
    void silence();
    // Made prerolled, so that a first play sounds at once: one opened for
    // anything else lets go of the sound server until it plays.
    void restUnlessPlayed();

    // How long a device with an idle source keeps its stream while not playing; tests shorten it.
    static void setRestAfter(int milliseconds);

signals:
    // Mode, track or position changed other than by the passing of time within a track.
    void stateChanged();

protected:
    struct Track {
        qint64 start;
        qint64 end;
        bool playable;
    };
    struct Place {
        int track; // index into the track table
        qint64 time;
    };

    // Takes over `pipeline`; `muteTarget` is the element inside it whose "mute" silences it.
    // With an `idleSource`, a source that keeps a seek until it starts, the
    // pipeline can rest in READY: no streaming thread runs and no sound-server stream stays open.
    MediaDevice(GstElement *pipeline, GstElement *muteTarget, GstElement *idleSource = nullptr);

    // Brings the pipeline to PAUSED and waits a bounded time for it; false when it fails.
    bool preroll();
    // Not playing: the pipeline waits in PAUSED, its stream corked.
    void idle();
    // Not playing, and nothing held: the pipeline rests in READY, and a seek goes to the idle source.
    void rest();
    void setTracks(const QList<Track> &tracks, qint64 startTime);
    const QList<Track> &table() const { return trackTable; }
    // Where the device stands and in which track. At the end of the range last
    // played, the place counts as the end of the track holding the range's last moment.
    Place place() const;
    // Drops the medium: the pipeline stops, the track table empties.
    void releaseMedium();
    // Stops the pipeline for good; subclasses call it before freeing what feeds it.
    void stopPipeline();

    // Positions the pipeline at `start`, to end at `end`.
    virtual bool seek(qint64 start, qint64 end);
    virtual qint64 steppedTime(qint64 time, int frames) const = 0;

    GstElement *const pipeline;

private:
    enum class State { Stopped, Playing, Paused, NoMedium };

    static GstBusSyncReply onSyncMessage(GstBus *bus, GstMessage *message, gpointer device);
    // `ofLatestSeek`: posted after the latest seek prerolled, and no seek since.
    void onBusMessage(GstMessage *message, bool ofLatestSeek);
    qint64 mediaEnd() const;
    int trackIndexAt(qint64 time) const;
    // The end of the run of playable tracks from the track holding `time`; `time` itself when that is not playable.
    qint64 playableEnd(qint64 time) const;
    void run(qint64 start, qint64 end);
    void moveTo(qint64 target);
    void setState(State next);
    // While playing, to tell when the next track begins.
    void watchTrackChange();
    // Playing ends on its own (the range's end, an error): the device stops there.
    void haltAt(qint64 time);

    GstElement *const muteTarget;
    QTimer trackChange{this}; // a child, so that it moves between threads with the device
    QTimer resting{this};
    GstElement *const idleSource;
    bool idleInReady = false; // the pipeline is in READY, and seeks go to the idle source
    // Each seek's own sequence number: only messages of the latest one end a seek or a range.
    std::atomic<quint64> lastSeek = 0;
    std::atomic<quint64> prerolledSeek = 0; // the last seek whose preroll was done
    std::atomic<bool> failed = false;       // an error came since the device was made
    QList<Track> trackTable;
    State state = State::Stopped;
    bool seeking = false;
    qint64 parked = 0;
    qint64 rangeStart = 0;
    qint64 rangeEnd = 0;
};
