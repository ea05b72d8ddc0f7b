// The engine's phases, one transition at a time: from each phase, each verb or
// event (a disc read, no disc, a device made, a device that could not be made)
// leads to one phase, which the control's readings and buttons show.
#include "AudioCapture.h"
#include "OpenWait.h"
#include "TestMedia.h"
#include "platform/device/CdDevice.h"
#include "platform/device/DeviceControl.h"
#include "platform/disc/DiscFactory.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// A drive whose disc the test puts in and takes out, and whose readings wait
// while the test holds them: what is asked of it meanwhile stays under way.
class TestDrive
{
public:
    // An empty name stands for an empty drive. The disc is picked up when a reading ends its wait,
    // so an insert made while one is held decides what that reading finds.
    void insert(const QString &image)
    {
        const std::lock_guard lock(mutex);
        disc = image;
    }
    // Letting go must notify, or a held reading would not look at the flag again until its own 30
    // s were over.
    void hold(bool value)
    {
        const std::lock_guard lock(mutex);
        held = value;
        changed.notify_all();
    }
    // Waits until a reading is held, so that what follows queues behind it.
    bool readingHeld()
    {
        // While the drive holds, a count above zero means that a reading has entered read() and
        // cannot end yet. False after 10 s without one, which the callers turn into a test
        // failure.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return waiting > 0; });
    }
    // Called through the opener that the control is given. The count goes up before the wait, and
    // the notification wakes a test thread that sits in readingHeld().
    std::unique_ptr<DiscMedium> read()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        // A test that never lets go fails on its own deadline, not here.
        changed.wait_for(lock, std::chrono::seconds(30), [this] { return !held; });
        --waiting;
        // Copied under the lock and after the wait; the image is then opened with the lock
        // released, so insert() and hold() never wait for DiscFactory.
        const QString image = disc;
        lock.unlock();
        return image.isEmpty() ? nullptr : DiscFactory::open(image);
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    QString disc;
    bool held = false;
    int waiting = 0;
};

// Each value names a recipe in reach(), not a state read out of the engine: the test judges the
// engine by what the control shows and signals.
enum class Start { Closed, NoDisc, DiscAwaited, OpeningFile, Resting, Waking, Open, Ejected };
enum class Event {
    OpenDisc,
    OpenFile,
    OpenBrokenFile,
    DiscRead,
    OtherDiscRead,
    NoDiscRead,
    Play,
    DeviceMade,
    DeviceFails,
    Eject,
    Close
};

// What the control shows of a phase.
struct Shown {
    // Compared with Mode() and polled, as a phase may be reached some time after the verb returns.
    int mode;
    int tracks;         // of the disc as read, or the file's one
    bool unknownLength; // the disc asked for is still being read
    bool play;          // the Play and Eject buttons can be pressed
    bool eject;
};

} // namespace

// Lets the test table carry these types in its columns and QFETCH take them out again. The macro
// has to stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(Shown)

class DevicePhasesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest runs init() and cleanup() around each row of the table, so no phase, disc or hold
    // carries over from one row to the next.
    void init();
    void cleanup();
    void transitions_data();
    void transitions();

private:
    // A control on the test's drive; its first reading waits while the drive holds.
    void makeControl();
    void reach(Start start);
    void happen(Event event);
    // The drive is read again, as when it reports another disc.
    void readAgain();
    // And the reading is over.
    void readAgainAndWait();
    void openDisc();
    bool enabled(const char *button) const;

    QTemporaryDir folder;
    AudioCapture capture;
    // Shared with the openers, which keep copies: the drive lives on while an opener that may
    // still be reading it exists.
    std::shared_ptr<TestDrive> drive;
    std::unique_ptr<DeviceControl> mm;
};

void DevicePhasesTest::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(TestMedia::WriteStandardSet(folder.path()));
    QVERIFY(TestMedia::WriteGarbage(folder.filePath(QStringLiteral("garbage.wav"))));
    // Set before the first control is made, so that the default drive too is a disc image and not
    // the machine's hardware.
    qputenv("VANTREL_CD_DEVICE", folder.filePath(QStringLiteral("disc5.cue")).toLocal8Bit());
}

void DevicePhasesTest::init()
{
    // The drive must exist and have its disc before makeControl(), which ends by releasing the
    // media and so lets the first reading start.
    drive = std::make_shared<TestDrive>();
    drive->insert(folder.filePath(QStringLiteral("disc5.cue")));
    makeControl();
}

void DevicePhasesTest::makeControl()
{
    // Held until the test's drive is in place: no reading of the default one comes between.
    mm = std::make_unique<DeviceControl>(DeviceEngine::Hold::Held);
    capture.attach(*mm);
    // The place asked for is ignored: whatever the control wants to open, it gets the disc now in
    // the test's drive.
    mm->setDiscOpener([drive = drive](const QString &) { return drive->read(); });
    mm->setTimeFormat(MediaControl::FormatTmsf);
    mm->releaseMedia();
}

void DevicePhasesTest::cleanup()
{
    // Some rows end with a reading still held, such as "awaited: shows seeking". Letting go first
    // ends it at once instead of after its 30 s.
    drive->hold(false);
    mm.reset();
}

void DevicePhasesTest::readAgain()
{
    // Giving the control an opener makes it read the disc, even when the opener does the same as
    // the last one. This returns without waiting for the reading.
    mm->setDiscOpener([drive = drive](const QString &) { return drive->read(); });
}

void DevicePhasesTest::readAgainAndWait()
{
    // The spy is there before the reading is asked for, so a quick DiscChanged cannot be missed.
    QSignalSpy read(mm.get(), &MediaControl::DiscChanged);
    readAgain();
    QVERIFY(read.wait(20000));
}

void DevicePhasesTest::openDisc()
{
    mm->setDeviceType(QStringLiteral("CDAudio"));
    mm->setCommand(QStringLiteral("Open"));
}

bool DevicePhasesTest::enabled(const char *button) const
{
    // Buttons are looked up by object name, so "Play" and "Eject" here must match the names the
    // control gives its children.
    return mm->findChild<QAbstractButton *>(QLatin1String(button))->isEnabled();
}

void DevicePhasesTest::reach(Start start)
{
    switch (start) {
    case Start::Closed:
        break;
    case Start::NoDisc:
        // The empty drive is read to the end before "Open", so the control already knows that
        // there is no disc when it is asked for one.
        drive->insert(QString());
        readAgainAndWait();
        openDisc();
        QVERIFY(QTest::qWaitFor([this] { return mm->Mode() == MediaControl::ModeNotOpen; }, 20000));
        break;
    case Start::DiscAwaited:
        // Not yet read at all: a disc read before would answer at once.
        mm.reset();
        // The hold comes after the old control is gone and before the new one is made. Otherwise
        // readingHeld() could be answered by a reading of the old control, or the new one's first
        // reading could slip through.
        drive->hold(true);
        makeControl();
        QVERIFY(drive->readingHeld());
        openDisc();
        break;
    case Start::OpeningFile:
        // The worker is busy reading the drive: the file's device waits behind it.
        drive->hold(true);
        readAgain();
        QVERIFY(drive->readingHeld());
        happen(Event::OpenFile);
        break;
    case Start::Resting:
        openDisc();
        QVERIFY(QTest::qWaitFor([this] { return mm->Mode() == MediaControl::ModeStopped; }, 20000));
        break;
    case Start::Waking:
        // Resting is reached with the drive free; only then is it held. Play needs a device, which
        // reads the drive again, and that reading is what gets stuck.
        reach(Start::Resting);
        drive->hold(true);
        happen(Event::Play);
        QVERIFY(drive->readingHeld());
        break;
    case Start::Open:
        reach(Start::Resting);
        happen(Event::Play);
        QVERIFY(QTest::qWaitFor([this] { return mm->Mode() == MediaControl::ModePlaying; }, 20000));
        break;
    case Start::Ejected:
        reach(Start::Resting);
        happen(Event::Eject);
        break;
    }
}

void DevicePhasesTest::happen(Event event)
{
    switch (event) {
    case Event::OpenDisc:
        openDisc();
        break;
    case Event::OpenFile:
    case Event::OpenBrokenFile:
        mm->setDeviceType(QStringLiteral("WaveAudio"));
        mm->setFileName(folder.filePath(event == Event::OpenFile ? u"tone.wav"_qs : u"garbage.wav"_qs));
        mm->setCommand(QStringLiteral("Open"));
        break;
    case Event::DiscRead:
        drive->hold(false);
        break;
    case Event::OtherDiscRead:
        // The image has ten tracks where the first has five, so the track count alone tells which
        // disc the control shows.
        drive->insert(folder.filePath(QStringLiteral("disc10.cue")));
        readAgain();
        break;
    case Event::NoDiscRead:
        // The disc goes before the hold does, so a held reading finds nothing. The further reading
        // serves phases in which none was held, such as Resting and Open.
        drive->insert(QString());
        drive->hold(false);
        readAgain();
        break;
    case Event::Play:
        mm->setCommand(QStringLiteral("Play"));
        break;
    // The same step as DiscRead; what differs is what waits behind the held reading: here a file's
    // device or a woken disc's, there the disc's first reading.
    case Event::DeviceMade:
        drive->hold(false);
        break;
    case Event::DeviceFails:
        // Unlike NoDiscRead, no new reading is asked for: the one already held, on which the
        // device depends, comes back empty.
        drive->insert(QString());
        drive->hold(false);
        break;
    case Event::Eject:
        mm->setCommand(QStringLiteral("Eject"));
        break;
    case Event::Close:
        mm->setCommand(QStringLiteral("Close"));
        break;
    }
}

void DevicePhasesTest::transitions_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<Event>("event");
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<bool>("failed"); // OpenFailed was sent

    const Shown closed{MediaControl::ModeNotOpen, 0, false, false, false};
    // Awaited, waking and opening all show ModeSeeking. They are told apart by the rest: awaited
    // has an unknown length, waking has 5 tracks and live buttons, opening has neither.
    const Shown awaited{MediaControl::ModeSeeking, 0, true, false, false};
    const Shown resting{MediaControl::ModeStopped, 5, false, true, true};
    const Shown waking{MediaControl::ModeSeeking, 5, false, true, true};
    const Shown playing{MediaControl::ModePlaying, 5, false, false, true};
    const Shown ejected{MediaControl::ModeOpen, 0, false, false, false};
    const Shown file{MediaControl::ModeStopped, 1, false, true, false};
    const Shown opening{MediaControl::ModeSeeking, 0, false, false, false};

    QTest::newRow("closed, open disc: rests") << Start::Closed << Event::OpenDisc << resting << false;
    QTest::newRow("closed, open file") << Start::Closed << Event::OpenFile << file << false;
    // OpenFailed is expected in two rows, this one and "awaited, no disc", where the "Open" itself
    // comes to nothing. A disc lost after it had opened closes without it.
    QTest::newRow("closed, open undecodable file: fails later")
        << Start::Closed << Event::OpenBrokenFile << closed << true;
    QTest::newRow("closed, play: nothing") << Start::Closed << Event::Play << closed << false;
    QTest::newRow("closed, eject: nothing") << Start::Closed << Event::Eject << closed << false;
    QTest::newRow("awaited: shows seeking") << Start::DiscAwaited << Event::Play << awaited << false;
    QTest::newRow("awaited, disc read: rests") << Start::DiscAwaited << Event::DiscRead << resting << false;
    QTest::newRow("awaited, no disc: fails") << Start::DiscAwaited << Event::NoDiscRead << closed << true;
    QTest::newRow("awaited, close") << Start::DiscAwaited << Event::Close << closed << false;
    QTest::newRow("no disc, disc read: rests")
        << Start::NoDisc << Event::OtherDiscRead << Shown{MediaControl::ModeStopped, 10, false, true, true} << false;
    QTest::newRow("no disc, eject: nothing") << Start::NoDisc << Event::Eject << closed << false;
    QTest::newRow("opening file: shows seeking") << Start::OpeningFile << Event::Eject << opening << false;
    QTest::newRow("opening file, made") << Start::OpeningFile << Event::DeviceMade << file << false;
    QTest::newRow("opening file, close") << Start::OpeningFile << Event::Close << closed << false;
    QTest::newRow("resting, play: wakes") << Start::Resting << Event::Play << playing << false;
    QTest::newRow("resting, no disc") << Start::Resting << Event::NoDiscRead << closed << false;
    QTest::newRow("resting, other disc read")
        << Start::Resting << Event::OtherDiscRead << Shown{MediaControl::ModeStopped, 10, false, true, true} << false;
    QTest::newRow("resting, eject") << Start::Resting << Event::Eject << ejected << false;
    QTest::newRow("resting, open disc again: nothing") << Start::Resting << Event::OpenDisc << resting << false;
    QTest::newRow("resting, open file") << Start::Resting << Event::OpenFile << file << false;
    QTest::newRow("waking: stopped as far as the user knows") << Start::Waking << Event::OpenDisc << waking << false;
    QTest::newRow("waking, made: plays") << Start::Waking << Event::DeviceMade << playing << false;
    QTest::newRow("waking, disc gone") << Start::Waking << Event::DeviceFails << closed << false;
    QTest::newRow("waking, eject") << Start::Waking << Event::Eject << ejected << false;
    QTest::newRow("open, other disc read: rests on it")
        << Start::Open << Event::OtherDiscRead << Shown{MediaControl::ModeStopped, 10, false, true, true} << false;
    QTest::newRow("open, no disc") << Start::Open << Event::NoDiscRead << closed << false;
    QTest::newRow("open, eject") << Start::Open << Event::Eject << ejected << false;
    QTest::newRow("open, close") << Start::Open << Event::Close << closed << false;
    QTest::newRow("open, open file") << Start::Open << Event::OpenFile << file << false;
    // Eject leaves the image in the test's drive, so the new reading finds the same five tracks.
    QTest::newRow("ejected, open disc: read again, rests") << Start::Ejected << Event::OpenDisc << resting << false;
    QTest::newRow("ejected, play: nothing") << Start::Ejected << Event::Play << ejected << false;
    QTest::newRow("ejected, other disc read: opens as \"Open\" would")
        << Start::Ejected << Event::OtherDiscRead << Shown{MediaControl::ModeStopped, 10, false, true, true} << false;
}

void DevicePhasesTest::transitions()
{
    QFETCH(Start, start);
    QFETCH(Event, event);
    QFETCH(Shown, shown);
    QFETCH(bool, failed);

    reach(start);
    // Made after reach(), which may replace the control and whose own failures do not count, and
    // before happen(), so that a failure sent at once is seen.
    QSignalSpy failures(mm.get(), &MediaControl::OpenFailed);
    happen(event);
    // Where the phase is reached through the worker, the readings settle on it.
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), shown.mode, 20000);
    // The mode alone may not show that the event is through: in "resting, other disc read" it is
    // ModeStopped before and after, while the tracks go from 5 to 10.
    QTRY_COMPARE_WITH_TIMEOUT(mm->Tracks(), shown.tracks, 20000);
    // Checked once, without waiting: the signal must have been sent by the time the mode and the
    // tracks have settled.
    QCOMPARE(failures.count(), failed ? 1 : 0);
    // TrackLength() speaks of the track set here.
    mm->setTrack(1);
    QCOMPARE(mm->TrackLength() == CdDevice::UnknownLength, shown.unknownLength);
    QCOMPARE(enabled("Play"), shown.play);
    QCOMPARE(enabled("Eject"), shown.eject);
}

QTEST_MAIN(DevicePhasesTest)
#include "tst_devicephases.moc"
