#include "DeviceEngine.h"

#include "CdDevice.h"
#include "DiscWatch.h"
#include "FileDevice.h"
#include "MediaCodes.h"
#include "PipelineOwner.h"
#include "platform/disc/DiscFactory.h"

#include <QDeadlineTimer>
#include <QFileInfo>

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
    bool woken = false;   // made for a disc at rest, which "Open" already found
    bool handed = false;  // to the worker; a disc waits for its reading before that
    std::unique_ptr<MediaDevice> device; // made on the worker
    QList<std::function<void(MediaDevice &)>> kept;
    std::optional<qint32> keptStart; // of the last play kept, in keptFormat
    int keptFormat = 0;
};

DeviceEngine::DeviceEngine()
    : watch(new DiscWatch)
    , audioSink(makeAudioSink)
    , videoSink(makeVideoSink)
    , discOpener(DiscFactory::open)
    , drive(qEnvironmentVariable("VANTREL_CD_DEVICE"))
{
    // Each new pipeline's streaming threads would otherwise spread what they allocate
    // (a soundfont's tens of megabytes) over ever more malloc arenas, each keeping its
    // fragments: the process grew by 40 MB over a hundred source switches.
    mallopt(M_ARENA_MAX, 2);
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
    return worker.wait(deadline) && PipelineOwner::waitForAll(deadline);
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
    QMetaObject::invokeMethod(
        &workerContext,
        std::move(work), Qt::QueuedConnection);
}

void DeviceEngine::setHeld(bool value)
{
    held = value;
    for (std::function<void()> &work : std::exchange(heldWork, {}))
        onWorker(std::move(work));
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
    onWorker([watch = watch, place = discPlace(), opener = discOpener, report] { watch->watch(place, opener, report); });
}

void DeviceEngine::finishRead(quint64 generation, std::optional<DiscMedium::Toc> toc)
{
    if (generation != readGeneration)
        return;
    const bool wasReading = std::exchange(reading, false);
    if (toc == known && !wasReading)
        return;
    known = std::move(toc);
    // A disc device reading a disc that went is of no more use.
    const auto *playing = qobject_cast<const CdDevice *>(current.get());
    if (playing && playing->toc() && (!known || *playing->toc() != *known)) {
        currentKey.clear();
        dispose(std::move(current), false);
    }
    if (resting && !known) {
        resting = false;
        currentKey.clear();
    }
    if (isOpeningDisc() && !opening->handed) {
        if (known) {
            discFound();
        } else {
            opening.reset();
            emit openFailed();
        }
    } else if (discWanted && known && !current && !opening && !resting) {
        startOpen(true, QString(), QString());
    }
    emit discChanged();
    emit changed();
}

void DeviceEngine::insertDisc(const QString &place)
{
    if (place == discPlace()) {
        // Already in: known as soon as the reading under way, if any, ends.
        if (!reading)
            QMetaObject::invokeMethod(this, &DeviceEngine::discChanged, Qt::QueuedConnection);
        return;
    }
    if (resting || isOpeningDisc() || qobject_cast<const CdDevice *>(current.get()))
        close();
    insertedDisc = place;
    known.reset();
    readDisc();
    emit discChanged();
}

void DeviceEngine::open(bool disc, const QString &type, const QString &fileName)
{
    const QString key = keyOf(disc, type, fileName, discPlace());
    const bool isOpen = resting || (current && current->hasMedium());
    if ((opening && opening->key == key) || (isOpen && key == currentKey))
        return;
    if (!disc && !mayPlay(fileName)) {
        close();
        return;
    }
    startOpen(disc, type, fileName);
}

void DeviceEngine::startOpen(bool disc, const QString &type, const QString &fileName)
{
    close();
    discWanted = disc;
    opening = newOpening(disc, type, fileName);
    if (!disc)
        makeOnWorker(opening);
    else if (known)
        discFound();
    else if (!reading)
        readDisc();
    emit changed();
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

void DeviceEngine::discFound()
{
    if (known->tracks.isEmpty()) { // nothing a device could play
        opening.reset();
        emit openFailed();
        return;
    }
    if (!opening->kept.isEmpty()) {
        makeOnWorker(opening);
        return;
    }
    currentKey = std::exchange(opening, nullptr)->key;
    resting = true;
    emit deviceOpened();
}

void DeviceEngine::makeOnWorker(const std::shared_ptr<Opening> &job)
{
    job->handed = true;
    QThread *gui = thread();
    onWorker([this, job, gui] {
        job->device = makeDevice(*job);
        if (job->device)
            job->device->moveToThread(gui);
        QMetaObject::invokeMethod(this, [this, job] { finishOpen(job); }, Qt::QueuedConnection);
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
    if (job->device) {
        current = std::move(job->device);
        currentKey = job->key;
        current->setMuted(muted);
        connect(current.get(), &MediaDevice::stateChanged, this, &DeviceEngine::changed);
        if (!job->woken)
            emit deviceOpened();
        const auto *disc = qobject_cast<const CdDevice *>(current.get());
        if (disc && disc->toc() && *disc->toc() != known) {
            known = *disc->toc();
            emit discChanged();
        }
        for (const auto &verb : job->kept)
            verb(*current);
    } else {
        emit openFailed();
    }
    emit changed();
}

void DeviceEngine::close()
{
    opening.reset(); // the worker's device, when it comes, is freed unseen
    resting = false;
    ejected = false;
    discWanted = false;
    currentKey.clear();
    if (current)
        dispose(std::move(current), false);
    emit changed();
}

void DeviceEngine::dispose(std::unique_ptr<MediaDevice> device, bool eject)
{
    // A soundfont is tens of megabytes, freed in the arenas of the streaming threads that loaded it;
    // malloc would keep it there for later.
    MediaDevice::tearDown(std::move(device), eject, [] { malloc_trim(0); });
}

void DeviceEngine::onThreadOfItsOwn(std::function<void()> work)
{
    std::make_shared<PipelineOwner>()->post(std::move(work));
}

bool DeviceEngine::isOpeningDisc() const
{
    return opening && opening->disc;
}

bool DeviceEngine::isWakingDisc() const
{
    return opening && opening->woken;
}

const DiscMedium::Toc *DeviceEngine::discWithoutDevice() const
{
    return known && (resting || isOpeningDisc()) ? &*known : nullptr;
}

int DeviceEngine::naturalFormat() const
{
    return current ? current->naturalFormat() : int(MediaCodes::FormatTmsf);
}

std::optional<qint32> DeviceEngine::keptStart(int format) const
{
    return opening && opening->keptFormat == format ? opening->keptStart : std::nullopt;
}

void DeviceEngine::whenReady(std::function<void(MediaDevice &)> verb)
{
    if (std::exchange(resting, false)) {
        currentKey.clear();
        opening = newOpening(true, QString(), QString());
        opening->woken = true;
        makeOnWorker(opening);
        emit changed();
    }
    if (opening)
        opening->kept.append(std::move(verb));
    else if (current)
        verb(*current);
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
    } else if (current) {
        current->stop();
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
    if (std::exchange(resting, false))
        onThreadOfItsOwn([opener = discOpener, place = discPlace()] {
            if (const std::unique_ptr<DiscMedium> disc = opener(place))
                disc->eject();
        });
    else if (current && current->canEject() && current->hasMedium())
        dispose(std::move(current), true);
    else
        return;
    ejected = true;
    discWanted = false;
    currentKey.clear();
    known.reset();
    // An image taken out leaves the drive's own disc; a drive's next disc is found by the watch.
    if (!std::exchange(insertedDisc, QString()).isEmpty())
        readDisc();
    emit discChanged();
    emit changed();
}

void DeviceEngine::setMuted(bool value)
{
    muted = value;
    if (current)
        current->setMuted(muted);
}
