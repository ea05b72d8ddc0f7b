#include "DeviceEngine.h"

#include "CdDevice.h"
#include "FileDevice.h"
#include "platform/disc/DiscFactory.h"

#include <QFileInfo>
#include <QTimer>

#include <malloc.h>

#include <utility>

namespace {


GstElement *makeAudioSink()
{
    return MediaDevice::makeElement("autoaudiosink");
}

GstElement *makeVideoSink()
{
    GstElement *window = gst_element_factory_make("ximagesink", nullptr);
    if (window && gst_element_set_state(window, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS) {
        gst_element_set_state(window, GST_STATE_NULL);
        return window;
    }
    if (window)
        gst_object_unref(window);
    // Without a display the picture has nowhere to go; the sound still plays in time.
    GstElement *nowhere = MediaDevice::makeElement("fakesink");
    if (nowhere)
        g_object_set(nowhere, "sync", TRUE, nullptr);
    return nowhere;
}

QString keyOf(bool disc, const QString &type, const QString &fileName)
{
    return disc ? QStringLiteral("CDAudio") : type.toLower() + u'\n' + QFileInfo(fileName).absoluteFilePath();
}

} // namespace

struct DeviceEngine::Opening {
    QString key;
    bool disc;
    QString type;
    QString fileName;
    SinkFactory audioSink;
    SinkFactory videoSink;
    DiscOpener discOpener;
    std::unique_ptr<MediaDevice> device; // made on the worker
    std::optional<PlayRange> play;       // asked for while opening
};

struct DeviceEngine::Check {
    MediaDevice *device;
    bool changed = false;
};

DeviceEngine::DeviceEngine()
    : audioSink(makeAudioSink)
    , videoSink(makeVideoSink)
    , discOpener([] { return DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE")); })
{
    // Each new pipeline's streaming threads would otherwise spread what they allocate
    // (a soundfont's tens of megabytes) over ever more malloc arenas, each keeping its
    // fragments: the process grew by 40 MB over a hundred source switches.
    mallopt(M_ARENA_MAX, 2);
    worker.setObjectName(QStringLiteral("device worker"));
    workerContext.moveToThread(&worker);
    worker.start();
}

DeviceEngine::~DeviceEngine()
{
    close();
    // Behind the work already handed over, which frees what it holds.
    setHeld(false);
    onWorker([this] { worker.quit(); });
    worker.wait();
}

void DeviceEngine::setSinkFactories(SinkFactory audio, SinkFactory video)
{
    audioSink = audio ? std::move(audio) : SinkFactory(makeAudioSink);
    videoSink = video ? std::move(video) : SinkFactory(makeVideoSink);
}

void DeviceEngine::setDiscOpener(DiscOpener opener)
{
    discOpener = opener ? std::move(opener) : DiscOpener([] { return DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE")); });
}

void DeviceEngine::onWorker(std::function<void()> work)
{
    if (held) {
        heldWork.append(std::move(work));
        return;
    }
    QMetaObject::invokeMethod(
        &workerContext,
        [work = std::move(work)] {
            // Loading GStreamer's registry takes tens of milliseconds the panel need not wait
            // for: every GStreamer call comes after it, here or on a device made here.
            if (!gst_is_initialized())
                gst_init(nullptr, nullptr);
            work();
        },
        Qt::QueuedConnection);
}

void DeviceEngine::setHeld(bool value)
{
    held = value;
    for (std::function<void()> &work : std::exchange(heldWork, {}))
        onWorker(std::move(work));
}

void DeviceEngine::open(bool disc, const QString &type, const QString &fileName)
{
    const QString key = keyOf(disc, type, fileName);
    if (opening && opening->key == key)
        return;
    if (current && key == currentKey && current->hasMedium()) {
        if (checking)
            return;
        // An ejected or changed disc is read again; anything else already open stays as it is.
        auto job = std::make_shared<Check>(Check{current.get()});
        checking = job;
        onWorker([this, job] {
            job->changed = job->device->mediumChanged();
            QMetaObject::invokeMethod(this, [this, job] { finishCheck(job); }, Qt::QueuedConnection);
        });
        waitBriefly(job);
        return;
    }
    if (!disc && fileName.isEmpty()) {
        close();
        return;
    }
    startOpen(disc, type, fileName);
}

void DeviceEngine::startOpen(bool disc, const QString &type, const QString &fileName)
{
    close();
    auto job = std::make_shared<Opening>(Opening{keyOf(disc, type, fileName), disc, type, fileName, audioSink, videoSink, discOpener, nullptr, {}});
    opening = job;
    QThread *gui = thread();
    onWorker([this, job, gui] {
        job->device = makeDevice(*job);
        if (job->device)
            job->device->moveToThread(gui);
        QMetaObject::invokeMethod(this, [this, job] { finishOpen(job); }, Qt::QueuedConnection);
    });
    emit stateChanged();
    waitBriefly(job);
}

std::unique_ptr<MediaDevice> DeviceEngine::makeDevice(const Opening &job)
{
    if (job.disc)
        return CdDevice::open(job.discOpener(), job.audioSink);
    return FileDevice::open(job.type, job.fileName, job.audioSink, job.videoSink);
}

void DeviceEngine::setBriefWait(int milliseconds)
{
    briefWaitMs = milliseconds;
}

void DeviceEngine::waitBriefly(const std::shared_ptr<void> &job)
{
    if (waitLoop || held) // already inside a wait, or held: this one goes on by itself
        return;
    QEventLoop loop;
    waitLoop = &loop;
    awaited = job;
    QTimer::singleShot(briefWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    waitLoop = nullptr;
    awaited.reset();
}

bool DeviceEngine::endsWait(const std::shared_ptr<void> &job)
{
    if (job != awaited)
        return false;
    waitLoop->quit();
    return true;
}

void DeviceEngine::finishOpen(const std::shared_ptr<Opening> &job)
{
    const bool late = !endsWait(job);
    if (job != opening) { // cancelled
        if (job->device)
            dispose(std::move(job->device), false);
        return;
    }
    opening.reset();
    if (job->device) {
        current = std::move(job->device);
        currentKey = job->key;
        current->setMuted(muted);
        connect(current.get(), &MediaDevice::stateChanged, this, &DeviceEngine::stateChanged);
        emit deviceOpened();
        if (job->play)
            playNow(*job->play);
    }
    emit stateChanged();
    if (late && current)
        emit openedLate();
}

void DeviceEngine::finishCheck(const std::shared_ptr<Check> &job)
{
    endsWait(job);
    if (job != checking)
        return;
    checking.reset();
    if (job->changed)
        startOpen(true, QString(), QString());
}

void DeviceEngine::close()
{
    cancelOpening();
    ejected = false;
    currentKey.clear();
    if (current)
        dispose(std::move(current), false);
    emit stateChanged();
}

void DeviceEngine::cancelOpening()
{
    // The worker's result, when it comes, is freed unseen.
    opening.reset();
}

void DeviceEngine::dispose(std::unique_ptr<MediaDevice> device, bool eject)
{
    checking.reset();
    device->disconnect(this);
    // Silent now, though freeing it may wait behind a slow open.
    device->stop();
    MediaDevice *leaving = device.release();
    leaving->moveToThread(&worker);
    onWorker([leaving, eject] {
        if (eject)
            leaving->eject();
        delete leaving;
        // A soundfont is tens of megabytes, freed in the arenas of the streaming threads that loaded it;
        // malloc would keep it there for later.
        malloc_trim(0);
    });
}

void DeviceEngine::play(std::optional<qint32> from, std::optional<qint32> to, int format)
{
    if (opening)
        opening->play = PlayRange{from, to, format};
    else if (current)
        playNow({from, to, format});
}

void DeviceEngine::playNow(const PlayRange &range)
{
    std::optional<qint64> start, end;
    if (range.from && !(start = current->timeOf(*range.from, range.format)))
        return;
    if (range.to && !(end = current->timeOf(*range.to, range.format)))
        return;
    current->play(start, end);
}

void DeviceEngine::stop()
{
    if (opening)
        close();
    else if (current)
        current->stop();
}

void DeviceEngine::eject()
{
    if (!current || !current->canEject() || !current->hasMedium())
        return;
    ejected = true;
    dispose(std::move(current), true);
    emit stateChanged();
}

void DeviceEngine::setMuted(bool value)
{
    muted = value;
    if (current)
        current->setMuted(muted);
}
