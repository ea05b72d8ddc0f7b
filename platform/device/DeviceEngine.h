#pragma once

#include "MediaDevice.h"
#include "platform/disc/DiscMedium.h"

#include <QList>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

class DiscWatch;

// Thread rule: GUI thread only; it waits only in shutDown (at most its argument) and its destructor.
// Devices are made and the disc read on its worker; devices are freed on threads of their own.
// The devices behind the control: at most one open, in one phase at a time. Verbs
// given while a device is being made are kept and carried out, in order, once it
// is ready. A disc that "Open" found rests without a device until a verb needs
// one: an idle panel holds no pipeline, nor GStreamer at all.
class DeviceEngine : public QObject
{
    Q_OBJECT

public:
    // Finds the disc at a place (a drive, an image; empty for the default drive); called off the GUI thread.
    using DiscOpener = std::function<std::unique_ptr<DiscMedium>(const QString &place)>;

    // Held: no medium is touched, not even the first reading of the disc, until releaseMedia.
    enum class Hold { Held, Released };

    enum class Phase {
        Closed,      // no device, none asked for
        NoDisc,      // "Open" asked for the disc and found none: a disc read later is opened
        DiscAwaited, // "Open" asked for the disc while it is being read
        OpeningFile, // the file's device is being made
        Resting,     // the disc is open without a device
        Waking,      // the resting disc's device is being made for the verbs given meanwhile
        Open,        // the device is open
        Ejected,     // the disc went out with Eject; "Open" reads the next one
    };

    // The drive is the system's default, or the drive or image VANTREL_CD_DEVICE names now.
    explicit DeviceEngine(Hold hold);
    // Waits for the worker and every teardown: call shutDown first where that may not end.
    ~DeviceEngine() override;

    void setSinkFactories(SinkFactory audio, SinkFactory video);
    void setDiscOpener(DiscOpener opener);
    // What was asked while held is done now.
    void releaseMedia();

    // A disc image (or another drive) goes in the drive: the disc to read until
    // Eject takes it out. discChanged follows once it is read.
    void insertDisc(const QString &place);

    // Makes the CD device (`disc`) or the file's unless it is already open or
    // being made; returns at once. A file that is plainly no file to play fails here.
    void open(bool disc, const QString &type, const QString &fileName);
    // Also cancels the device being made and the verbs kept for it.
    void close();

    Phase phase() const { return state; }
    // The disc as last read; none before the first reading ends, after Eject, or with no disc.
    const std::optional<DiscMedium::Toc> &disc() const { return known; }
    // The open device; none but in Open.
    MediaDevice *device() const { return openDevice.get(); }
    // The open device's own time format; a disc's while it has none.
    int naturalFormat() const;
    // A play kept for the device being made: its start, packed in its format.
    std::optional<qint32> keptStart(int format) const;

    // Packed `from` and `to` in `format`.
    void play(std::optional<qint32> from, std::optional<qint32> to, int format);
    // Also forgets the verbs kept for the device being made.
    void stop();
    void pause();
    void resume();
    void previousTrack(bool earlier);
    void nextTrack();
    void step(int frames);
    void eject();
    // Holds for this device and every later one.
    void setMuted(bool muted);

    // Lets go of every device and waits at most `milliseconds` for the worker
    // and the teardowns to end; false when one is still under way (a stuck
    // decoder or drive), and the process must end without waiting for it.
    bool shutDown(int milliseconds);

signals:
    // "Open" found its medium: a device became the open one, or the disc rests.
    void deviceOpened();
    // "Open" found nothing it could play: no device is open.
    void openFailed();
    // The phase, the track, the position (other than by the passing of time) or the disc changed.
    void changed();
    // The disc was read anew, or went.
    void discChanged();

private:
    struct Opening;
    struct Teardowns;

    // Every change of phase passes here.
    void enter(Phase next);
    static std::unique_ptr<MediaDevice> makeDevice(const Opening &job);
    QString discPlace() const;
    void readDisc();
    void finishRead(quint64 generation, std::optional<DiscMedium::Toc> toc);
    // "Open" for the disc: it rests once known.
    void askForDisc();
    // The disc asked for is known now, or known to be absent.
    void discAnswered();
    // On the worker, behind every device of the disc already freed.
    void ejectThroughWatch();
    // The disc of the open device is no longer the one in the drive.
    bool deviceLostItsDisc() const;
    // A disc is open, resting or asked for: another disc put in ends it.
    bool holdsDisc() const;
    std::shared_ptr<Opening> newOpening(bool disc, const QString &type, const QString &fileName) const;
    void makeOnWorker();
    void finishOpen(const std::shared_ptr<Opening> &job);
    // Lets the device, the opening and the key go, as every phase without a device has them.
    void letGo();
    // Carries the verb out on the open device now, or keeps it for the device being made.
    void whenReady(std::function<void(MediaDevice &)> verb);
    void onWorker(std::function<void()> work);
    // Hands the device to a thread of its own to be ejected (when asked) and freed.
    void dispose(std::unique_ptr<MediaDevice> device, bool eject);
    // Work that may wait on a medium and that nothing waits for, except shutDown.
    void onThreadOfItsOwn(std::function<void()> work);

    QThread worker;
    QObject workerContext;
    bool endingWorker = false;
    DiscWatch *watch; // lives on the worker
    std::shared_ptr<Teardowns> teardowns;
    SinkFactory audioSink;
    SinkFactory videoSink;
    DiscOpener discOpener;
    bool muted = false;
    bool held;
    QList<std::function<void()>> heldWork;

    Phase state = Phase::Closed;
    QString key;                             // what "Open" asked for, while a device is open, rests or is being made
    std::unique_ptr<MediaDevice> openDevice; // in Open
    std::shared_ptr<Opening> opening;        // in DiscAwaited, OpeningFile and Waking

    QString drive;        // the engine's setting
    QString insertedDisc; // put in the drive until Eject
    std::optional<DiscMedium::Toc> known;
    bool reading = false; // a reading of the disc is under way
    quint64 readGeneration = 0;
};
