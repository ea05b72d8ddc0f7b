#include "DeviceEngine.h"

#include "CdDevice.h"
#include "DiscWatch.h"
#include "FileDevice.h"
#include "MediaCodes.h"
#include "platform/disc/DiscFactory.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTimer>

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

GstElement *makeAudioSink()
{
    return MediaDevice::makeElement("autoaudiosink");
}

// A moment after the panel is up, the worker loads the libraries a disc's first
// play would load while the user waits: its chain's plugins and, through the
// sink's (what autoaudiosink picks on a PulseAudio or PipeWire desktop), the
// sound server's client library, some 10 ms in all. Loading them is
// not starting GStreamer, whose registry would cost the resting panel megabytes.
constexpr int PluginLoadDelayMs = 1000;

void loadDiscChainPlugins()
{
    for (const char *plugin : {"libgstapp.so", "libgstvolume.so", "libgstaudioconvert.so", "libgstaudioresample.so",
                               "libgstautodetect.so", "libgstpulseaudio.so"}) {
        // Kept loaded for good: GStreamer's own load of the file then finds it there.
        // One that is missing is no error: GStreamer reports it when it needs it.
        dlopen((QByteArrayLiteral(GST_PLUGINS_DIR "/") + plugin).constData(), RTLD_NOW | RTLD_LOCAL);
    }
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

QString keyOf(bool disc, const QString &type, const QString &fileName, const QString &place)
{
    return disc ? QStringLiteral("disc\n") + place : type.toLower() + u'\n' + QFileInfo(fileName).absoluteFilePath();
}

// What can be told without reading it: a missing file, a folder or a FIFO is no file to play.
bool mayPlay(const QString &fileName)
{
    const QFileInfo file(fileName);
    return file.isFile() && file.size() > 0;
}

} // namespace

struct DeviceEngine::Opening {
    QString key;
    bool disc = false;
    QString type;
    QString fileName;
    QString place;
    SinkFactory audioSink;
    SinkFactory videoSink;
    DiscOpener discOpener;
    std::unique_ptr<MediaDevice> device; // made on the worker
    QList<std::function<void(MediaDevice &)>> kept;
    std::optional<qint32> keptStart; // of the last play kept, in keptFormat
    int keptFormat = 0;
    std::atomic<bool> cancelled = false; // set on the GUI thread, read on the worker
};

// The devices being freed, each on a thread of its own.
struct DeviceEngine::Teardowns {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

DeviceEngine::DeviceEngine(Hold hold)
    : watch(new DiscWatch)
    , teardowns(std::make_shared<Teardowns>())
    , audioSink(makeAudioSink)
    , videoSink(makeVideoSink)
    , discOpener(DiscFactory::open)
    , held(hold == Hold::Held)
    , drive(qEnvironmentVariable("VANTREL_CD_DEVICE"))
{
    worker.setObjectName(QStringLiteral("device worker"));
    workerContext.moveToThread(&worker);
    watch->moveToThread(&worker);
    worker.start();
    readDisc();
}

DeviceEngine::~DeviceEngine()
{
    shutDown(-1);
}

bool DeviceEngine::shutDown(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(milliseconds));
    if (!std::exchange(endingWorker, true)) {
        close();
        heldWork.clear();
        held = false;
        // Behind the work already handed over; the watch goes on the thread it lives on.
        onWorker([this] {
            delete watch;
            worker.quit();
        });
    }
    if (!worker.wait(deadline))
        return false;
    std::unique_lock lock(teardowns->mutex);
    const auto ended = [this] { return teardowns->running == 0; };
    if (deadline.isForever()) {
        teardowns->ended.wait(lock, ended);
        return true;
    }
    return teardowns->ended.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()), ended);
}

void DeviceEngine::setSinkFactories(SinkFactory audio, SinkFactory video)
{
    audioSink = audio ? std::move(audio) : SinkFactory(makeAudioSink);
    videoSink = video ? std::move(video) : SinkFactory(makeVideoSink);
}

void DeviceEngine::setDiscOpener(DiscOpener opener)
{
    discOpener = opener ? std::move(opener) : DiscOpener(DiscFactory::open);
    // What finds discs has changed: what it finds is read again.
    readDisc();
}

void DeviceEngine::onWorker(std::function<void()> work)
{
    if (held) {
        heldWork.append(std::move(work));
        return;
    }
    QMetaObject::invokeMethod(&workerContext, std::move(work), Qt::QueuedConnection);
}

void DeviceEngine::releaseMedia()
{
    held = false;
    for (std::function<void()> &work : std::exchange(heldWork, {}))
        onWorker(std::move(work));
    // Timed here, not on the worker: a timer moved there is lost if the worker ends first.
    QTimer::singleShot(PluginLoadDelayMs, this, [this] { onWorker(loadDiscChainPlugins); });
}

void DeviceEngine::enter(Phase next)
{
    state = next;
    Q_ASSERT((state == Phase::Open) == bool(openDevice));
    Q_ASSERT((state == Phase::DiscAwaited || state == Phase::OpeningFile || state == Phase::Waking) == bool(opening));
    emit changed();
}

QString DeviceEngine::discPlace() const
{
    return insertedDisc.isEmpty() ? drive : insertedDisc;
}

void DeviceEngine::readDisc()
{
    const quint64 generation = ++readGeneration;
    reading = true;
    // The engine outlives the worker, which alone calls the report.
    DiscWatch::Report report = [this, generation](std::optional<DiscMedium::Toc> toc) {
        QMetaObject::invokeMethod(
            this, [this, generation, toc] { finishRead(generation, toc); }, Qt::QueuedConnection);
    };
    onWorker(
        [watch = watch, place = discPlace(), opener = discOpener, report] { watch->watch(place, opener, report); });
}

void DeviceEngine::finishRead(quint64 generation, std::optional<DiscMedium::Toc> toc)
{
    if (generation != readGeneration)
        return;
    const bool wasReading = std::exchange(reading, false);
    if (toc == known && !wasReading)
        return;
    known = std::move(toc);
    const bool playable = known && !known->tracks.isEmpty();
    if (state == Phase::DiscAwaited) {
        discAnswered();
    } else if (((state == Phase::Resting || state == Phase::Waking) && !playable)
               || (state == Phase::Open && deviceLostItsDisc())) {
        letGo();
        enter(Phase::NoDisc);
    }
    // A disc put in after another was ejected opens as "Open" would.
    if ((state == Phase::NoDisc || state == Phase::Ejected) && playable)
        askForDisc();
    emit discChanged();
}

bool DeviceEngine::deviceLostItsDisc() const
{
    const auto *cd = qobject_cast<const CdDevice *>(openDevice.get());
    return cd && cd->toc() && (!known || *cd->toc() != *known);
}

bool DeviceEngine::holdsDisc() const
{
    switch (state) {
    case Phase::DiscAwaited:
    case Phase::Resting:
    case Phase::Waking:
        return true;
    case Phase::Open:
        return qobject_cast<const CdDevice *>(openDevice.get()) != nullptr;
    case Phase::Closed:
    case Phase::NoDisc:
    case Phase::OpeningFile:
    case Phase::Ejected:
        break;
    }
    return false;
}

void DeviceEngine::insertDisc(const QString &place)
{
    if (place == discPlace()) {
        // Already in: known as soon as the reading under way, if any, ends.
        if (!reading)
            QMetaObject::invokeMethod(this, &DeviceEngine::discChanged, Qt::QueuedConnection);
        return;
    }
    if (holdsDisc())
        close();
    insertedDisc = place;
    known.reset();
    readDisc();
    emit discChanged();
}

void DeviceEngine::open(bool disc, const QString &type, const QString &fileName)
{
    const QString asked = keyOf(disc, type, fileName, discPlace());
    if (asked == key)
        return;
    letGo();
    if (disc) {
        askForDisc();
    } else if (mayPlay(fileName)) {
        opening = newOpening(false, type, fileName);
        key = asked;
        enter(Phase::OpeningFile);
        makeOnWorker();
    } else {
        enter(Phase::Closed);
    }
}

void DeviceEngine::askForDisc()
{
    opening = newOpening(true, QString(), QString());
    key = opening->key;
    enter(Phase::DiscAwaited);
    if (known)
        discAnswered();
    else if (!reading)
        readDisc();
}

std::shared_ptr<DeviceEngine::Opening> DeviceEngine::newOpening(bool disc, const QString &type,
                                                                const QString &fileName) const
{
    auto job = std::make_shared<Opening>();
    job->place = discPlace();
    job->key = keyOf(disc, type, fileName, job->place);
    job->disc = disc;
    job->type = type;
    job->fileName = fileName;
    job->audioSink = audioSink;
    job->videoSink = videoSink;
    job->discOpener = discOpener;
    return job;
}

void DeviceEngine::discAnswered()
{
    const std::shared_ptr<Opening> asked = std::exchange(opening, nullptr);
    if (!known || known->tracks.isEmpty()) { // nothing a device could play
        key.clear();
        enter(Phase::NoDisc);
        emit openFailed();
        return;
    }
    enter(Phase::Resting);
    emit deviceOpened();
    // Verbs given while the disc was read wake it at once.
    if (!asked->kept.isEmpty()) {
        opening = asked;
        enter(Phase::Waking);
        makeOnWorker();
    }
}

void DeviceEngine::makeOnWorker()
{
    QThread *gui = thread();
    onWorker([this, job = opening, gui] {
        // Opens given up while queued cost nothing: a run of them ends at once.
        if (!job->cancelled)
            job->device = makeDevice(*job);
        // One given up while being made goes before the worker's next job, which may eject its disc.
        if (job->cancelled)
            job->device.reset();
        if (job->device)
            job->device->moveToThread(gui);
        QMetaObject::invokeMethod(
            this, [this, job] { finishOpen(job); }, Qt::QueuedConnection);
    });
}

std::unique_ptr<MediaDevice> DeviceEngine::makeDevice(const Opening &job)
{
    // Loading GStreamer's registry takes tens of milliseconds and megabytes that a
    // panel never asked to play need not spend.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    if (job.disc)
        return CdDevice::open(job.discOpener(job.place), job.audioSink);
    return FileDevice::open(job.type, job.fileName, job.audioSink, job.videoSink);
}

void DeviceEngine::finishOpen(const std::shared_ptr<Opening> &job)
{
    if (job != opening) { // cancelled
        if (job->device)
            dispose(std::move(job->device), false);
        return;
    }
    opening.reset();
    const bool woken = state == Phase::Waking;
    if (!job->device) {
        key.clear();
        // A disc that rested has gone since; a file could not be played.
        enter(woken ? Phase::NoDisc : Phase::Closed);
        if (!woken)
            emit openFailed();
        return;
    }
    openDevice = std::move(job->device);
    openDevice->setMuted(muted);
    connect(openDevice.get(), &MediaDevice::stateChanged, this, &DeviceEngine::changed);
    enter(Phase::Open);
    if (!woken)
        emit deviceOpened();
    const auto *cd = qobject_cast<const CdDevice *>(openDevice.get());
    if (cd && cd->toc() && *cd->toc() != known) {
        known = *cd->toc();
        emit discChanged();
    }
    for (const auto &verb : job->kept)
        verb(*openDevice);
    openDevice->restUnlessPlayed();
}

void DeviceEngine::letGo()
{
    if (opening)
        opening->cancelled = true;
    opening.reset(); // the worker's device, when it comes, is freed unseen
    key.clear();
    if (openDevice)
        dispose(std::move(openDevice), false);
}

void DeviceEngine::close()
{
    letGo();
    enter(Phase::Closed);
}

void DeviceEngine::dispose(std::unique_ptr<MediaDevice> device, bool eject)
{
    device->disconnect(this);
    // Silent at once; stopping it may wait for its streaming thread, which may never answer.
    device->silence();
    device->moveToThread(nullptr);
    onThreadOfItsOwn([this, leaving = device.release(), eject] {
        delete leaving;
        // Its handle on the drive is closed now: the watch's is the only one left.
        if (eject)
            QMetaObject::invokeMethod(this, &DeviceEngine::ejectThroughWatch, Qt::QueuedConnection);
        // A soundfont is tens of megabytes, freed in the arenas of the streaming threads that loaded it;
        // malloc would keep it there for later.
        malloc_trim(0);
    });
}

void DeviceEngine::onThreadOfItsOwn(std::function<void()> work)
{
    {
        const std::lock_guard lock(teardowns->mutex);
        ++teardowns->running;
    }
    std::thread([work = std::move(work), teardowns = teardowns] {
        work();
        const std::lock_guard lock(teardowns->mutex);
        --teardowns->running;
        teardowns->ended.notify_all();
    }).detach();
}

int DeviceEngine::naturalFormat() const
{
    return openDevice ? openDevice->naturalFormat() : int(MediaCodes::FormatTmsf);
}

std::optional<qint32> DeviceEngine::keptStart(int format) const
{
    return opening && opening->keptFormat == format ? opening->keptStart : std::nullopt;
}

void DeviceEngine::whenReady(std::function<void(MediaDevice &)> verb)
{
    switch (state) {
    case Phase::Resting:
        opening = newOpening(true, QString(), QString());
        enter(Phase::Waking);
        makeOnWorker();
        [[fallthrough]];
    case Phase::DiscAwaited:
    case Phase::OpeningFile:
    case Phase::Waking:
        opening->kept.append(std::move(verb));
        break;
    case Phase::Open:
        verb(*openDevice);
        break;
    case Phase::Closed:
    case Phase::NoDisc:
    case Phase::Ejected:
        break;
    }
}

void DeviceEngine::play(std::optional<qint32> from, std::optional<qint32> to, int format)
{
    whenReady([from, to, format](MediaDevice &device) {
        std::optional<qint64> start, end;
        if (from && !(start = device.timeOf(*from, format)))
            return;
        if (to && !(end = device.timeOf(*to, format)))
            return;
        device.play(start, end);
    });
    if (opening && from) {
        opening->keptStart = from;
        opening->keptFormat = format;
    }
}

void DeviceEngine::stop()
{
    if (opening) {
        opening->kept.clear();
        opening->keptStart.reset();
    } else if (openDevice) {
        openDevice->stop();
    }
}

void DeviceEngine::pause()
{
    whenReady([](MediaDevice &device) { device.pause(); });
}

void DeviceEngine::resume()
{
    whenReady([](MediaDevice &device) { device.resume(); });
}

void DeviceEngine::previousTrack(bool earlier)
{
    whenReady([earlier](MediaDevice &device) { device.previousTrack(earlier); });
}

void DeviceEngine::nextTrack()
{
    whenReady([](MediaDevice &device) { device.nextTrack(); });
}

void DeviceEngine::step(int frames)
{
    whenReady([frames](MediaDevice &device) { device.step(frames); });
}

void DeviceEngine::eject()
{
    if (state == Phase::Resting || state == Phase::Waking) {
        // A device being made for the disc is freed on the worker before the watch ejects.
        letGo();
        ejectThroughWatch();
    } else if (state == Phase::Open && openDevice->canEject()) {
        key.clear();
        dispose(std::move(openDevice), true);
    } else {
        return;
    }
    known.reset();
    enter(Phase::Ejected);
    // An image taken out leaves the drive's own disc; a drive's next disc is found by the watch.
    if (!std::exchange(insertedDisc, QString()).isEmpty())
        readDisc();
    emit discChanged();
}

void DeviceEngine::ejectThroughWatch()
{
    // Once the worker is ending, the watch may be gone already.
    if (!endingWorker)
        onWorker([watch = watch] { watch->eject(); });
}

void DeviceEngine::setMuted(bool value)
{
    muted = value;
    if (openDevice)
        openDevice->setMuted(muted);
}
