/*
 * Turns verbs and button presses into calls on the engine and answers readings according to the
 * engine's phase. The setters for type, file name and range only store values; a verb then uses
 * them, after which settle forgets the range and refreshes the buttons. answersIn is the one table
 * from phase to mode, source of readings and buttons on offer. The engine's signals come back as
 * button updates, a new time format and the signals of MediaControl.
 */
#include "DeviceControl.h"

#include "CdDevice.h"

#include <QHBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

// A second press of Prev within this time goes back a track.
constexpr qint64 PrevAgainMs = 3000;

using Phase = DeviceEngine::Phase;

// What speaks for the control's readings.
enum class Source {
    Nothing,
    UnreadDisc, // the disc asked for is still being read
    Disc,       // the disc as last read, while it has no device
    Device,     // the open device
};

// What the transport buttons offer.
enum class Offer { Nothing, Stopped, Device };

// Mode 0, Source::Device and Offer::Device promise that engine.device() is there, and Source::Disc
// that engine.disc() is: the readers below dereference them unchecked. A new phase must keep to
// this.
struct Answers {
    int mode; // 0: the device's own
    Source source;
    Offer buttons;
};

// The control's readings in each phase of the engine.
constexpr Answers answersIn(Phase phase)
{
    using enum MediaCodes::ModeCode;
    switch (phase) {
    case Phase::Closed:
        return {ModeNotOpen, Source::Nothing, Offer::Nothing};
    case Phase::NoDisc:
        return {ModeNotOpen, Source::Nothing, Offer::Nothing};
    case Phase::DiscAwaited:
        return {ModeSeeking, Source::UnreadDisc, Offer::Nothing};
    case Phase::OpeningFile:
        return {ModeSeeking, Source::Nothing, Offer::Nothing};
    case Phase::Resting:
        return {ModeStopped, Source::Disc, Offer::Stopped};
    case Phase::Waking:
        return {ModeSeeking, Source::Disc, Offer::Stopped}; // stopped, as far as the user knows
    case Phase::Open:
        return {0, Source::Device, Offer::Device};
    case Phase::Ejected:
        return {ModeOpen, Source::Nothing, Offer::Nothing};
    }
    return {ModeNotOpen, Source::Nothing, Offer::Nothing};
}

// Steady, so setting the system's time cannot stretch or shrink the gap between two presses; only
// differences between its values mean anything.
qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

DeviceControl::DeviceControl(DeviceEngine::Hold hold, QWidget *parent)
    : MediaControl(parent)
    , bar(new TransportBar(this))
    , engine(hold)
    , clock(steadyMilliseconds)
{
    auto *fill = new QHBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(bar);
    connect(bar, &TransportBar::pressed, this, &DeviceControl::pressed);
    // A newly opened device brings its own format, replacing one set earlier: after a CD opens,
    // readings are in TMSF until setTimeFormat is called again.
    connect(&engine, &DeviceEngine::deviceOpened, this, [this] { timeFormat = engine.naturalFormat(); });
    // The buttons go first: a listener that answers StateChanged with Press is then judged by the
    // new state, since Press asks the bar what can be pressed.
    connect(&engine, &DeviceEngine::changed, this, [this] {
        updateButtons();
        emit StateChanged();
    });
    connect(&engine, &DeviceEngine::discChanged, this, &MediaControl::DiscChanged);
    connect(&engine, &DeviceEngine::openFailed, this, &MediaControl::OpenFailed);
    connect(&statusTimer, &QTimer::timeout, this, &MediaControl::StatusUpdate);
    updateButtons();
}

DeviceControl::~DeviceControl()
{
    // The engine's last word, as it closes, would reach buttons already gone.
    engine.disconnect(this);
}

void DeviceControl::setSinkFactories(SinkFactory audio, SinkFactory video)
{
    engine.setSinkFactories(std::move(audio), std::move(video));
}

void DeviceControl::setDiscOpener(DeviceEngine::DiscOpener opener)
{
    engine.setDiscOpener(std::move(opener));
}

void DeviceControl::setClock(Clock value)
{
    clock = value ? std::move(value) : Clock(steadyMilliseconds);
}

// A range counts for one verb only: with From 3 and To 4, the first Play gets both and a second
// Play gets neither. Even an unknown verb, which does nothing else, uses the range up.
void DeviceControl::setCommand(const QString &verb)
{
    carryOut(verb);
    settle();
}

void DeviceControl::settle()
{
    from.reset();
    to.reset();
    updateButtons();
}

void DeviceControl::carryOut(const QString &verb)
{
    const auto is = [&verb](const char *name) { return verb.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("Open")) {
        // Type and file name are read only here, so changing them leaves an open device alone
        // until the next Open.
        engine.open(deviceType.compare(u"CDAudio", Qt::CaseInsensitive) == 0, deviceType, fileName);
    } else if (is("Close")) {
        engine.close();
    } else if (is("Play")) {
        // The optionals go over as they are, so the engine can tell a From of 0 from none, which
        // the From reading cannot.
        engine.play(from, to, timeFormat);
    } else if (is("Stop")) {
        engine.stop();
    } else if (is("Eject")) {
        engine.eject();
    } else if (is("Pause")) {
        engine.pause();
    } else if (is("Prev")) {
        engine.previousTrack(false);
    } else if (is("Next")) {
        engine.nextTrack();
    } else if (is("Step")) {
        engine.step(1);
    } else if (is("Back")) {
        engine.step(-1);
    }
}

void DeviceControl::pressed(Button button)
{
    using enum MediaCodes::Button;
    switch (button) {
    case Prev:
        pressedPrev();
        break;
    case Next:
        setCommand(QStringLiteral("Next"));
        break;
    case Play:
        // On a paused device the button resumes, where the verb Play would start a play with the
        // stored range. This path goes round setCommand, so it has to settle by itself.
        if (engine.device() && engine.device()->isPaused()) {
            engine.resume();
            settle();
        } else {
            setCommand(QStringLiteral("Play"));
        }
        break;
    case Pause:
        // The click signals go out before the verb, so a directly connected handler still finds
        // the device as it was before the press.
        emit PauseClick();
        setCommand(QStringLiteral("Pause"));
        break;
    case Back:
        setCommand(QStringLiteral("Back"));
        break;
    case Step:
        setCommand(QStringLiteral("Step"));
        break;
    case Stop:
        emit StopClick();
        setCommand(QStringLiteral("Stop"));
        break;
    case Eject:
        emit EjectClick();
        setCommand(QStringLiteral("Eject"));
        break;
    case Record:
        break;
    }
}

void DeviceControl::Press(Button button)
{
    // As a click would: only a button that can act.
    if (bar->canPress(button))
        pressed(button);
}

// Only the user's own presses count towards a second press: a handler's "Prev" never goes back a track.
void DeviceControl::pressedPrev()
{
    // Presses at 1000 and 3500 ms are 2500 apart, so the second counts as again; at 4000 the gap
    // is exactly 3000 and it does not. Each press restarts the time, so a quick series keeps going
    // back.
    const qint64 now = clock();
    const bool again = lastPrevPress && now - *lastPrevPress < PrevAgainMs;
    lastPrevPress = now;
    engine.previousTrack(again);
    settle();
}

void DeviceControl::updateButtons()
{
    const MediaDevice *device = engine.device();
    switch (answersIn(engine.phase()).buttons) {
    case Offer::Nothing:
        bar->showState(false, false, false, false);
        break;
    case Offer::Stopped:
        // The flags stand as in the device case below: a stopped disc is neither playing nor
        // paused, but can be ejected.
        bar->showState(true, false, false, true);
        break;
    case Offer::Device:
        bar->showState(true, device->isPlaying(), device->isPaused(), device->canEject());
        break;
    }
}

void DeviceControl::setTimeFormat(int format)
{
    if (format != FormatMilliseconds && format != FormatTmsf)
        return;
    // Without a device either format is taken; with one, a format it lacks is ignored and the old
    // one stays.
    if (engine.device() && !engine.device()->hasFormat(format))
        return;
    timeFormat = format;
}

qint32 DeviceControl::Tracks() const
{
    switch (answersIn(engine.phase()).source) {
    case Source::Device:
        return engine.device()->tracks();
    case Source::Disc:
        return qint32(engine.disc()->tracks.size());
    case Source::Nothing:
    case Source::UnreadDisc:
        break;
    }
    return 0;
}

qint32 DeviceControl::TrackLengthOf(qint32 n) const
{
    switch (answersIn(engine.phase()).source) {
    case Source::Device:
        return engine.device()->trackLength(n, timeFormat);
    case Source::Disc:
        return CdDevice::lengthOf(*engine.disc(), n, timeFormat);
    case Source::UnreadDisc:
        // Only the packed form has a length that no real track can have; in milliseconds an unread
        // disc reads 0.
        return timeFormat == FormatTmsf ? CdDevice::UnknownLength : 0;
    case Source::Nothing:
        break;
    }
    return 0;
}

qint32 DeviceControl::Position() const
{
    // Asked before the phase, so a start the engine has kept overrides the position of the device
    // or the disc.
    if (const std::optional<qint32> start = engine.keptStart(timeFormat))
        return *start;
    switch (answersIn(engine.phase()).source) {
    case Source::Device:
        return engine.device()->position(timeFormat);
    case Source::Disc:
        return CdDevice::homeOf(*engine.disc(), timeFormat);
    case Source::Nothing:
    case Source::UnreadDisc:
        break;
    }
    return 0;
}

int DeviceControl::Mode() const
{
    const int mode = answersIn(engine.phase()).mode;
    return mode ? mode : engine.device()->mode();
}

void DeviceControl::setSilent(bool value)
{
    silent = value;
    engine.setMuted(silent);
    // This goes out even when the value stays the same, so listeners must compare for themselves
    // if they care about real changes.
    emit StateChanged();
}

void DeviceControl::setUpdateInterval(int milliseconds)
{
    // Zero or less stops the updates, and UpdateInterval then reads 0. Setting an interval while
    // the timer runs starts the wait afresh.
    if (milliseconds > 0)
        statusTimer.start(milliseconds);
    else
        statusTimer.stop();
}

// The pointer leads into a table held by the device or the engine, so it must be used at once and
// not kept across anything that may change the disc. A media file's device fails the cast and
// gives null.
const DiscMedium::Toc *DeviceControl::discToc() const
{
    switch (answersIn(engine.phase()).source) {
    case Source::Device:
        if (const auto *cd = qobject_cast<const CdDevice *>(engine.device()))
            return cd->toc();
        break;
    case Source::Disc:
        return &*engine.disc();
    case Source::Nothing:
    case Source::UnreadDisc:
        break;
    }
    return nullptr;
}

const DiscMedium::Track *DeviceControl::discTrack(qint32 track) const
{
    const DiscMedium::Toc *toc = discToc();
    if (!toc)
        return nullptr;
    // Searched by the disc's own number, not by index: on a disc that starts at track 5, asking
    // for 5 finds the first entry and asking for 1 finds none.
    const auto found = std::find_if(toc->tracks.begin(), toc->tracks.end(),
                                    [track](const DiscMedium::Track &t) { return t.number == track; });
    return found == toc->tracks.end() ? nullptr : &*found;
}

// The text readings from here on give an empty string when there is no disc table or no such
// track, so callers need no check beforehand.
QString DeviceControl::AlbumTitle() const
{
    const DiscMedium::Toc *toc = discToc();
    return toc ? toc->title : QString();
}

QString DeviceControl::AlbumPerformer() const
{
    const DiscMedium::Toc *toc = discToc();
    return toc ? toc->performer : QString();
}

QString DeviceControl::TrackTitle(qint32 track) const
{
    const DiscMedium::Track *t = discTrack(track);
    return t ? t->title : QString();
}

QString DeviceControl::TrackPerformer(qint32 track) const
{
    const DiscMedium::Track *t = discTrack(track);
    return t ? t->performer : QString();
}
