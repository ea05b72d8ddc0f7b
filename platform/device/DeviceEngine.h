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

// GUI thread only; whatever may wait on a medium runs on the worker thread
// (making devices, reading and watching the disc) or on a thread of its own
// (ejecting and freeing a device), so no call here ever waits.
// The devices behind the control: at most one open, the one being made, and
// the disc to read with its table of contents as last read. Verbs given while
// a device is being made are kept and carried out, in order, once it is ready.
// A disc that "Open" found rests without a device until a verb needs one: an
// idle panel holds no pipeline, nor GStreamer at all.
class DeviceEngine : public QObject
{
    Q_OBJECT

public:
    // Finds the disc at a place (a drive, an image; empty for the default drive); called off the GUI thread.
    using DiscOpener = std::function<std::unique_ptr<DiscMedium>(const QString &place)>;

    // The drive is the system's default, or the drive or image VANTREL_CD_DEVICE names now.
    DeviceEngine();
    // Waits for the worker and every teardown: call shutDown first where that may not end.
    ~DeviceEngine() override;

    void setSinkFactories(SinkFactory audio, SinkFactory video);
    void setDiscOpener(DiscOpener opener);
    // While held, no medium is touched; what was asked meanwhile is done once released.
    void setHeld(bool held);

    // A disc image (or another drive) goes in the drive: the disc to read until
    // Eject takes it out. discChanged follows once it is read.
    void insertDisc(const QString &place);

    // Makes the CD device (`disc`) or the file's unless it is already open or
    // being made; returns at once. A file that is plainly no file to play fails here.
    void open(bool disc, const QString &type, const QString &fileName);
    // Also cancels the device being made and the verbs kept for it.
    void close();
    bool isOpening() const { return bool(opening); }
    bool isOpeningDisc() const;
    // Open, stopped at its first audio track, with no device made yet.
    bool isDiscAtRest() const { return resting; }
    // Its device is being made for the verbs given at rest.
    bool isWakingDisc() const;
    // The disc as last read while it rests or its device is being made; none otherwise.
    const DiscMedium::Toc *discWithoutDevice() const;
    // The open device's own time format; a disc's at rest.
    int naturalFormat() const;
    // The CD device after Eject: open, without a disc, until "Open" reads one.
    bool isEjected() const { return ejected; }
    // The open device; none while one is being made.
    MediaDevice *device() const { return current.get(); }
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
    // "Open" found its medium: a device became the open one, or a disc rests.
    void deviceOpened();
    // "Open" found nothing it could play: no device is open.
    void openFailed();
    // The state, the track, the position (other than by the passing of time) or the disc changed.
    void changed();
    // The disc was read anew, or went.
    void discChanged();

private:
    struct Opening;

    static std::unique_ptr<MediaDevice> makeDevice(const Opening &job);
    QString discPlace() const;
    void readDisc();
    void finishRead(quint64 generation, std::optional<DiscMedium::Toc> toc);
    std::shared_ptr<Opening> newOpening(bool disc, const QString &type, const QString &fileName) const;
    void startOpen(bool disc, const QString &type, const QString &fileName);
    // The disc was asked for and is known: it rests, or its device is made for the verbs kept.
    void discFound();
    void makeOnWorker(const std::shared_ptr<Opening> &job);
    void finishOpen(const std::shared_ptr<Opening> &job);
    // Carries the verb out on the open device now, or keeps it for the device being made.
    void whenReady(std::function<void(MediaDevice &)> verb);
    void onWorker(std::function<void()> work);
    // Hands the device to its pipeline's owner to be ejected (when asked) and freed.
    void dispose(std::unique_ptr<MediaDevice> device, bool eject);
    // Work that may wait on a medium and that nothing waits for, except shutDown.
    void onThreadOfItsOwn(std::function<void()> work);

    QThread worker;
    QObject workerContext;
    bool endingWorker = false;
    DiscWatch *watch; // lives on the worker
    SinkFactory audioSink;
    SinkFactory videoSink;
    DiscOpener discOpener;
    bool muted = false;
    std::unique_ptr<MediaDevice> current;
    QString currentKey; // what "Open" asked for when `current` was made
    bool ejected = false;
    bool held = false;
    QList<std::function<void()>> heldWork;
    std::shared_ptr<Opening> opening;
    bool resting = false;
    QString drive;        // the engine's setting
    QString insertedDisc; // put in the drive until Eject
    std::optional<DiscMedium::Toc> known; // as last read; none before the first reading ends, after Eject, or with no disc
    bool reading = false;
    quint64 readGeneration = 0;
    // The last "Open" asked for the disc and found none: a disc read later is opened.
    bool discWanted = false;
};
