#pragma once

#include "platform/disc/DiscMedium.h"
#include "MediaDevice.h"

#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

// GUI thread only; whatever may wait on a medium (opening, the media check, eject, closing) runs on its worker thread.
// The devices behind the control: at most one open, the one opening, and the
// worker that makes, checks, ejects and frees them. An "Open" waits briefly
// for its device; past that the device goes on opening while the GUI runs.
class DeviceEngine : public QObject
{
    Q_OBJECT

public:
    // Finds the disc a CD device plays; called on the worker thread.
    using DiscOpener = std::function<std::unique_ptr<DiscMedium>()>;

    DeviceEngine();
    // Waits for the worker's work under way, since what it holds must go before the program does.
    ~DeviceEngine() override;

    void setSinkFactories(SinkFactory audio, SinkFactory video);
    void setDiscOpener(DiscOpener opener);
    // How long an "Open" waits for its device before it goes on in the background.
    void setBriefWait(int milliseconds);
    // While held, the worker starts no work and an "Open" waits for nothing; what
    // was asked meanwhile is done once released.
    void setHeld(bool held);

    // Opens a CD (`disc`) or the file unless it is already open or opening; a
    // disc is read again when the drive reports another one. The device is
    // ready on return unless it took longer than a brief wait.
    void open(bool disc, const QString &type, const QString &fileName);
    // Also cancels an open under way.
    void close();
    bool isOpening() const { return bool(opening); }
    // The CD device after Eject: open, without a disc, until "Open" reads one.
    bool isEjected() const { return ejected; }
    // The open device; none while opening.
    MediaDevice *device() const { return current.get(); }

    // Packed `from` and `to` in `format`; while opening, the play waits for the device.
    void play(std::optional<qint32> from, std::optional<qint32> to, int format);
    // While opening: cancels it.
    void stop();
    void eject();
    // Holds for this device and every later one.
    void setMuted(bool muted);

signals:
    // A device has just become the open one; stateChanged follows.
    void deviceOpened();
    // An open that outlasted the brief wait is done, its device open.
    void openedLate();
    // Whether and what is open, or the open device's mode or position, changed.
    void stateChanged();

private:
    struct Opening;
    struct Check;
    struct PlayRange {
        std::optional<qint32> from;
        std::optional<qint32> to;
        int format;
    };

    static std::unique_ptr<MediaDevice> makeDevice(const Opening &job);
    void startOpen(bool disc, const QString &type, const QString &fileName);
    void finishOpen(const std::shared_ptr<Opening> &job);
    void finishCheck(const std::shared_ptr<Check> &job);
    void playNow(const PlayRange &range);
    // Runs the event loop, user input aside, until the job is done or a short bound has passed.
    void waitBriefly(const std::shared_ptr<void> &job);
    // Whether the job is the one waited for; if so, the wait ends.
    bool endsWait(const std::shared_ptr<void> &job);
    void onWorker(std::function<void()> work);
    // Hands the device to the worker to be ejected (when asked) and freed.
    void dispose(std::unique_ptr<MediaDevice> device, bool eject);
    void cancelOpening();

    QThread worker;
    QObject workerContext;
    SinkFactory audioSink;
    SinkFactory videoSink;
    DiscOpener discOpener;
    bool muted = false;
    std::unique_ptr<MediaDevice> current;
    QString currentKey; // what "Open" asked for when `current` was opened
    bool ejected = false;
    // An image or a spun-up drive opens within it, and the caller finds the device ready.
    int briefWaitMs = 100;
    bool held = false;
    QList<std::function<void()>> heldWork;
    std::shared_ptr<Opening> opening;
    std::shared_ptr<Check> checking;
    std::shared_ptr<void> awaited;
    QEventLoop *waitLoop = nullptr;
};
