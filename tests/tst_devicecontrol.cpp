// The device control as the windows use it: opening and closing, failures,
// buttons and their notifications, silence across devices, the status pace.
#include "AudioCapture.h"
#include "OpenWait.h"
#include "SinkCount.h"
#include "TestMedia.h"
#include "platform/Numbers.h"
#include "platform/device/DeviceControl.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Drives a DeviceControl through its setters, its command strings and real mouse clicks, and
// judges it by the mode, tracks and position it reports and by the sound that reaches an
// AudioCapture. initTestCase writes the media once; init then gives each test a new control on the
// one shared capture. Tests open a device through openFile or openDisc, which wait until the open
// has settled, because the command alone does not promise a result. Later changes, such as sound
// arriving or a range ending, are awaited with QTRY macros, which keep the event loop running
// meanwhile.
class DeviceControlTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nothingOpen();
    void badFilesFailOpenQuietly_data();
    void badFilesFailOpenQuietly();
    void openingTheOpenDeviceChangesNothing();
    void openingAnotherDeviceClosesTheOpenOne();
    void silentHoldsForLaterDevices();
    void timeFormatFollowsTheDevice();
    void buttonsFollowTheDevice();
    void buttonsNotifyBeforeTheirAction();
    void statusUpdatesArePaced();

private:
    void openFile(const QString &type, const QString &name);
    void openDisc();
    QAbstractButton *button(const char *name) const;
    QString path(const QString &name) const { return folder.filePath(name); }

    // Members are destroyed in reverse order, so a control still alive goes before the capture it
    // is attached to, and the folder with the media goes last.
    QTemporaryDir folder;
    AudioCapture capture;
    std::unique_ptr<DeviceControl> mm;
};

// Runs once, before the first init, so the variable naming the cue sheet is in place before any
// control exists. A failed check here makes Qt Test skip the test functions, which would have no
// files to open.
void DeviceControlTest::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(TestMedia::WriteStandardSet(folder.path()));
    qputenv("VANTREL_CD_DEVICE", path(QStringLiteral("disc5.cue")).toLocal8Bit());
}

// Runs before each test function and again before each data row. The capture outlives the
// controls, so it is cleared to keep the frames and peak of an earlier test out of this one.
void DeviceControlTest::init()
{
    mm = std::make_unique<DeviceControl>(DeviceEngine::Hold::Released);
    capture.attach(*mm);
    capture.clear();
}

// Runs after a failed test too, so an open device is not carried over into the next one.
void DeviceControlTest::cleanup()
{
    mm.reset();
}

// A failed QVERIFY returns from this helper only, and the calling test goes on to its next line.
// The helper does not say whether the open succeeded: callers that expect a refusal use it too and
// read Mode() afterwards.
void DeviceControlTest::openFile(const QString &type, const QString &name)
{
    mm->setDeviceType(type);
    // An empty name has to stay empty: path() would turn it into the path of the folder itself,
    // and the row without a file name would test something else.
    mm->setFileName(name.isEmpty() ? QString() : path(name));
    mm->setCommand(QStringLiteral("Open"));
    QVERIFY(OpenWait::Settled(*mm));
}

// The time format is set before the open, so when a file is still open the request for TMSF
// reaches that file first.
void DeviceControlTest::openDisc()
{
    mm->setFileName(QString());
    mm->setTimeFormat(MediaControl::FormatTmsf);
    QVERIFY(OpenWait::OpenDiscDevice(*mm));
}

// Looks the button up by its object name and gives null when there is none, which the callers do
// not check. Renaming a button in the control therefore breaks these tests.
QAbstractButton *DeviceControlTest::button(const char *name) const
{
    return mm->findChild<QAbstractButton *>(QLatin1String(name));
}

void DeviceControlTest::nothingOpen()
{
    // "Dance" stands for a verb the control does not know; like the real ones, it must leave the
    // mode at not open.
    for (const char *verb : {"Step", "Play", "Stop", "Prev", "Next", "Back", "Pause", "Eject", "Close", "Dance"}) {
        mm->setCommand(QLatin1String(verb));
        QCOMPARE(mm->Mode(), int(MediaControl::ModeNotOpen));
    }
    QCOMPARE(mm->Tracks(), 0);
    QCOMPARE(mm->TrackLength(), 0);
    QCOMPARE(mm->Position(), 0);
    for (const char *name : {"Prev", "Next", "Play", "Pause", "Back", "Step", "Stop", "Record", "Eject"})
        QVERIFY2(!button(name)->isEnabled(), name);
}

// An empty type leaves the choice of device to the control, so a bad file is tried both with a
// named type and without one.
void DeviceControlTest::badFilesFailOpenQuietly_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty wav") << "WaveAudio"
                               << "empty.wav";
    QTest::newRow("garbage wav") << "WaveAudio"
                                 << "garbage.wav";
    QTest::newRow("garbage, any type") << ""
                                       << "garbage.mid";
    QTest::newRow("wav cut inside its header") << "WaveAudio"
                                               << "header.wav";
    QTest::newRow("midi cut inside its track") << ""
                                               << "cut.mid";
    QTest::newRow("avi cut short") << "AVIVideo"
                                   << "cut.avi";
    QTest::newRow("missing file") << "WaveAudio"
                                  << "nothing.wav";
    QTest::newRow("a folder") << ""
                              << "folder.avi";
    QTest::newRow("no file name") << "WaveAudio"
                                  << "";
}

void DeviceControlTest::badFilesFailOpenQuietly()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    // The bad files are written anew for each row, since the body runs once per row. The folder
    // named folder.avi is harmless to repeat, as mkpath also succeeds when the path exists.
    QVERIFY(TestMedia::WriteEmpty(path(QStringLiteral("empty.wav"))));
    QVERIFY(TestMedia::WriteGarbage(path(QStringLiteral("garbage.wav"))));
    QVERIFY(TestMedia::WriteGarbage(path(QStringLiteral("garbage.mid"))));
    QVERIFY(TestMedia::WriteTruncatedCopy(path(QStringLiteral("tone.wav")), path(QStringLiteral("header.wav")), 30));
    QVERIFY(TestMedia::WriteTruncatedCopy(path(QStringLiteral("tune.mid")), path(QStringLiteral("cut.mid")), 30));
    QVERIFY(TestMedia::WriteTruncatedCopy(path(QStringLiteral("clip.avi")), path(QStringLiteral("cut.avi")), 2000));
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("folder.avi")));

    // A good WAV is opened first, so that the failing open has a device to lose: its one track
    // must drop to 0.
    openFile(QStringLiteral("WaveAudio"), QStringLiteral("tone.wav"));
    QCOMPARE(mm->Tracks(), 1);
    openFile(type, name);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeNotOpen)); // the WAV was closed first
    QCOMPARE(mm->Tracks(), 0);
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeNotOpen));

    // A failure must not spoil the control for later. Nothing has been heard in this row so far,
    // so a peak above 1000 can only come from this Play.
    openFile(QStringLiteral("WaveAudio"), QStringLiteral("tone.wav"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    mm->setCommand(QStringLiteral("Play"));
    QTRY_VERIFY_WITH_TIMEOUT(capture.peak() > 1000, 10000);
}

void DeviceControlTest::openingTheOpenDeviceChangesNothing()
{
    openFile(QStringLiteral("WaveAudio"), QStringLiteral("tone.wav"));
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    QTest::qWait(200);
    const qint32 before = mm->Position();
    // Open on a playing device must not restart it. After about 200 ms of play a restart would
    // drop the position back towards 0, while going on can only raise it, hence the comparison
    // with >=.
    mm->setCommand(QStringLiteral("Open"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModePlaying));
    QVERIFY(mm->Position() >= before);

    openDisc();
    // From and To are equal, so Play has nothing to run through and just leaves the position at
    // track 3, second 1. A disc opened afresh would stand at track 1, second 0, which is how the
    // second openDisc is shown to change nothing.
    mm->setFrom(Numbers::PackTmsf(3, 0, 1, 0));
    mm->setTo(Numbers::PackTmsf(3, 0, 1, 0));
    mm->setCommand(QStringLiteral("Play"));
    openDisc();
    QCOMPARE(mm->Position(), Numbers::PackTmsf(3, 0, 1, 0));
    QCOMPARE(mm->Tracks(), 5);
}

void DeviceControlTest::openingAnotherDeviceClosesTheOpenOne()
{
    SinkCount sinks;
    // The sinks still come from the capture, so their sound can be measured, but pass through the
    // count on the way. With one made for the WAV and one for the disc, 2 made less 1 freed leaves
    // the 1 awaited below.
    mm->setSinkFactories([&] { return sinks.count(capture.newSink()); }, nullptr);
    openFile(QStringLiteral("WaveAudio"), QStringLiteral("tone.wav"));
    mm->setCommand(QStringLiteral("Play"));
    // Waits for real sound, so that the disc is opened over a device in the middle of playing.
    QTRY_VERIFY_WITH_TIMEOUT(capture.peak() > 1000, 10000);

    openDisc();
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    QCOMPARE(mm->Tracks(), 5);
    QCOMPARE(mm->TimeFormat(), int(MediaControl::FormatTmsf));
    QCOMPARE(mm->Position(), Numbers::PackTmsf(1, 0, 0, 0));
    // The WAV no longer plays: its device goes on a thread of its own, sink and all, and the disc's stays.
    QTRY_COMPARE_WITH_TIMEOUT(sinks.made() - sinks.freed(), 1, 10000);

    // Back to a file: the disc goes, and the file's own format comes.
    openFile(QString(), QStringLiteral("tune.mid"));
    QCOMPARE(mm->Tracks(), 1);
    QCOMPARE(mm->TimeFormat(), int(MediaControl::FormatMilliseconds));
    mm->setCommand(QStringLiteral("Close"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeNotOpen));
    QCOMPARE(mm->Tracks(), 0);
}

void DeviceControlTest::silentHoldsForLaterDevices()
{
    openFile(QStringLiteral("WaveAudio"), QStringLiteral("tone.wav"));
    mm->setSilent(true);
    openDisc();
    QVERIFY(mm->Silent());
    mm->setFrom(2);
    mm->setCommand(QStringLiteral("Play"));
    // The wait comes before the peak is read, because a peak of 0 would also hold if nothing had
    // played at all. Half a second of frames shows that the disc runs and is silent.
    QTRY_VERIFY_WITH_TIMEOUT(capture.frames() > AudioCapture::SampleRate / 2, 10000);
    QCOMPARE(capture.peak(), 0);

    // Half a second on: clear of the buffer that had passed the volume already.
    const qint64 from = capture.frames() + AudioCapture::SampleRate / 2;
    mm->setSilent(false);
    // If sound is switched on at 0.6 s of captured frames, from lies at 1.1 s and the wait ends
    // past 1.35 s. Only the part after from is searched for a peak.
    QTRY_VERIFY_WITH_TIMEOUT(capture.frames() > from + AudioCapture::SampleRate / 4, 10000);
    QVERIFY(capture.peak(from) > 1000);
}

void DeviceControlTest::timeFormatFollowsTheDevice()
{
    mm->setTimeFormat(MediaControl::FormatTmsf); // stored while nothing is open
    QCOMPARE(mm->TimeFormat(), int(MediaControl::FormatTmsf));
    // The stored TMSF gives way to the file's own format as soon as the file opens.
    openFile(QStringLiteral("WaveAudio"), QStringLiteral("tone.wav"));
    QCOMPARE(mm->TimeFormat(), int(MediaControl::FormatMilliseconds));

    // A file refuses TMSF, yet the disc opened after it starts in TMSF.
    mm->setTimeFormat(MediaControl::FormatTmsf);
    openDisc();
    QCOMPARE(mm->TimeFormat(), int(MediaControl::FormatTmsf));

    // The disc in milliseconds: positions and lengths from the disc's start.
    mm->setTimeFormat(MediaControl::FormatMilliseconds);
    mm->setTrack(2);
    // Track 2 lasts 3 seconds and 10 frames at 75 frames a second: 235 * 1000 / 75 gives 3133 ms.
    // Multiplying before dividing keeps the fraction until the end.
    QCOMPARE(mm->TrackLength(), (3 * 75 + 10) * 1000 / 75);
    // Another empty range, used to place the disc at 4000 ms. Changing the format then must not
    // move it, only express the same place as track 1, second 4.
    mm->setFrom(4000);
    mm->setTo(4000);
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(mm->Position(), 4000);
    mm->setTimeFormat(MediaControl::FormatTmsf);
    QCOMPARE(mm->Position(), Numbers::PackTmsf(1, 0, 4, 0));
}

void DeviceControlTest::buttonsFollowTheDevice()
{
    openDisc();
    // Joins the names of the enabled buttons in the fixed order of this list, so the expected
    // strings below must keep that order.
    const auto enabled = [this] {
        QString on;
        for (const char *name : {"Prev", "Next", "Play", "Pause", "Back", "Step", "Stop", "Record", "Eject"})
            on += button(name)->isEnabled() ? QLatin1String(name) + u' ' : QString();
        return on.trimmed();
    };
    QCOMPARE(enabled(), QStringLiteral("Prev Next Play Back Step Eject"));
    QTest::mouseClick(button("Play"), Qt::LeftButton);
    // Compared without a wait: the buttons change with the click itself, while the mode may take
    // longer to reach playing.
    QCOMPARE(enabled(), QStringLiteral("Prev Next Pause Stop Eject"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    QTest::mouseClick(button("Pause"), Qt::LeftButton);
    QCOMPARE(enabled(), QStringLiteral("Prev Next Play Back Step Stop Eject"));
    QTest::mouseClick(button("Eject"), Qt::LeftButton);
    QCOMPARE(enabled(), QString());

    openFile(QStringLiteral("WaveAudio"), QStringLiteral("tone.wav"));
    QCOMPARE(enabled(), QStringLiteral("Prev Next Play Back Step"));
    // A range that ends brings the buttons back on their own.
    mm->setFrom(2800);
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(enabled(), QStringLiteral("Prev Next Pause Stop"));
    QTRY_COMPARE_WITH_TIMEOUT(enabled(), QStringLiteral("Prev Next Play Back Step"), 10000);
}

void DeviceControlTest::buttonsNotifyBeforeTheirAction()
{
    openDisc();
    QList<int> modesSeen;
    QList<qint32> tracksSeen;
    // Notes what the control reports at the moment of the notification. Play clicks are not
    // connected and add no entry.
    const auto record = [&] {
        modesSeen.append(mm->Mode());
        tracksSeen.append(mm->Tracks());
    };
    connect(mm.get(), &MediaControl::PauseClick, this, record);
    connect(mm.get(), &MediaControl::StopClick, this, record);
    connect(mm.get(), &MediaControl::EjectClick, this, record);

    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    QTest::mouseClick(button("Pause"), Qt::LeftButton);
    QCOMPARE(mm->Mode(), int(MediaControl::ModePaused));
    QTest::mouseClick(button("Play"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    QTest::mouseClick(button("Stop"), Qt::LeftButton);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    QTest::mouseClick(button("Eject"), Qt::LeftButton);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeOpen));

    // These are the modes before each action: playing at Pause, playing at Stop, stopped at Eject.
    // Notifying after the action would give paused, stopped and open instead.
    const QList<int> expectedModes{MediaControl::ModePlaying, MediaControl::ModePlaying, MediaControl::ModeStopped};
    QCOMPARE(modesSeen, expectedModes);
    QCOMPARE(tracksSeen, QList<qint32>({5, 5, 5}));
}

void DeviceControlTest::statusUpdatesArePaced()
{
    QSignalSpy updates(mm.get(), &MediaControl::StatusUpdate);
    mm->setUpdateInterval(50);
    QCOMPARE(mm->UpdateInterval(), 50);
    QTRY_VERIFY_WITH_TIMEOUT(updates.size() >= 5, 10000);
    mm->setUpdateInterval(0);
    QCOMPARE(mm->UpdateInterval(), 0);
    // Cleared only after the interval is 0, so updates from the running phase do not count. The
    // 200 ms that follow would have held about four updates at the old pace of 50 ms.
    updates.clear();
    QTest::qWait(200);
    QCOMPARE(updates.size(), 0);
}

// The .moc include belongs here because a class with Q_OBJECT is declared in a source file, where
// its generated code must be compiled along with it.
QTEST_MAIN(DeviceControlTest)
#include "tst_devicecontrol.moc"
