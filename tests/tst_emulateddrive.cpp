// The CD device on a drive emulated at the system-call level: the real control,
// libcdio's own drive driver and GStreamer, the drive's answers as a drive gives them.
#include "AudioCapture.h"
#include "EmulatedDrive.h"
#include "OpenWait.h"
#include "StallMeter.h"
#include "TestMedia.h"
#include "platform/Numbers.h"
#include "platform/device/DeviceControl.h"
#include "platform/disc/DiscTime.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Numbers::ByteOf;
using Numbers::PackTmsf;
using Numbers::TrackEnd;

// Each scenario is a private method reached through a pointer in a data row, so init() and
// cleanup() run around each one and it gets a drive and a control of its own. A scenario first
// prepares the drive, then calls startControl(), and judges the control both by what it reports
// and by the calls the drive has counted.
class EmulatedDriveTest : public QObject
{
    Q_OBJECT

public:
    using Scenario = void (EmulatedDriveTest::*)();

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scenarios_data();
    void scenarios();

private:
    // The scenarios, one a row.
    void tocAndCdTextAtStart();
    void trackPlaysExactly();
    void badSectorsPlayAsSilence();
    void idleWatchOnlyAsksWhetherTheMediumChanged();
    void trayOpenAtStartThenADisc();
    void noDiscAtStartThenADisc();
    void discSwappedWhilePlaying();
    void notReadyAfterTheTrayCloses();
    void unpluggedEndsNoProcess();
    void defaultDriveFound();
    void noDriveAtAll();
    void ejectByIoctl();
    void discAfterEjectOpensItself();
    void ejectWhileTheRestingDiscWakes();
    void enhancedCdEndsAudioAtTheSessionLeadOut();
    void lowReadSpeedWhilePlaying();
    void unpluggedWhilePlayingIsLeftAlone();

    void startControl();
    void openDisc();
    // Plays from the start of `track` until sound reaches the sink.
    void playUntilHeard(int track);
    void discFromAHalfwayOpenTray(bool trayOpen);
    // A copy of the counts at this moment: a QTRY macro that calls it again sees new calls, and a
    // scenario may change its copy.
    EmulatedDrive::Seen seen() const { return drive->seen(); }
    // Counts both ways of ejecting, so waiting on it ends whichever one the control used.
    int ejects() const { return seen().ejectIoctl + seen().ejectStartStop; }

    QTemporaryDir folder;
    QString fiveDisc;  // 5 audio tracks
    QString threeDisc; // 3 audio tracks
    QString titledDisc;
    QString enhancedDisc; // 3 audio tracks, then a data track in a second session
    // Kept because the expected track lengths of the enhanced disc are taken from it.
    QList<TestMedia::DiscTrack> enhancedTracks;
    AudioCapture capture;
    std::unique_ptr<EmulatedDrive> drive;
    // Declared after the capture and the drive, so it is destroyed before the things it uses.
    std::unique_ptr<DeviceControl> mm;
};

// Lets QtTest store the member pointer in a data column and QFETCH take it out again.
Q_DECLARE_METATYPE(EmulatedDriveTest::Scenario)

void EmulatedDriveTest::initTestCase()
{
    QVERIFY(folder.isValid());
    // The name matters: the titled sheet below refers to this image as five.bin.
    fiveDisc =
        TestMedia::WriteDiscImage(folder.path(), QStringLiteral("five"), TestMedia::AudioTracks({2, 2, 2, 2, 2}));
    threeDisc = TestMedia::WriteDiscImage(folder.path(), QStringLiteral("three"), TestMedia::AudioTracks({3, 3, 3}));
    enhancedTracks = TestMedia::AudioTracks({2, 2, 2});
    enhancedTracks.append({300, true});
    const QString plain = TestMedia::WriteDiscImage(folder.path(), QStringLiteral("enhanced"), enhancedTracks);
    QVERIFY(!fiveDisc.isEmpty() && !threeDisc.isEmpty() && !plain.isEmpty());

    QFile sheet(plain);
    QVERIFY(sheet.open(QIODevice::ReadWrite));
    QByteArray text = sheet.readAll();
    QVERIFY(text.contains("TRACK 04"));
    // The remark puts the data track into a second session, which makes track 3 the last one of
    // the first session.
    text.replace("  TRACK 04", "  REM SESSION 02\n  TRACK 04");
    // Reading left the position at the end. Emptying the file brings it back to 0, so the changed
    // sheet replaces the old one instead of following it.
    QVERIFY(sheet.resize(0));
    sheet.write(text);
    sheet.close();
    enhancedDisc = plain;

    QFile titled(folder.filePath(QStringLiteral("titled.cue")));
    QVERIFY(titled.open(QIODevice::WriteOnly));
    // Two tracks laid over the five-track image. The second starts at 00:02:10, frame 2 * 75 + 10
    // = 160, which has to be the length of the image's first track for tocAndCdTextAtStart() to
    // hold. The escaped bytes are é in UTF-8.
    titled.write("TITLE \"Night Songs\"\nPERFORMER \"Caf\xc3\xa9 Trio\"\nFILE \"five.bin\" BINARY\n"
                 "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
                 "  TRACK 02 AUDIO\n    PERFORMER Solo\n    INDEX 01 00:02:10\n");
    // The sheet reaches the disk when the file object closes at the end of this method, before the
    // first scenario runs.
    titledDisc = titled.fileName();
}

void EmulatedDriveTest::init()
{
    drive = std::make_unique<EmulatedDrive>();
    // Without the preloaded library the calls would not reach the emulation, so the row stops here
    // instead of testing whatever drive the machine has.
    QVERIFY2(drive->emulated(), "the emulated drive is not loaded: run with LD_PRELOAD=libvantrel_emulated_drive.so");
    // Set again for each row, because defaultDriveFound() and noDriveAtAll() remove it.
    qputenv("VANTREL_CD_DEVICE", QFile::encodeName(drive->path()));
    capture.clear();
}

void EmulatedDriveTest::cleanup()
{
    // The control goes first, so that it lets go of the drive while the drive still exists. This
    // runs after a failed scenario too.
    mm.reset();
    drive.reset();
}

// Call it once the drive is in the state the scenario begins with. Sound goes to the capture,
// where its samples can be compared.
void EmulatedDriveTest::startControl()
{
    mm = std::make_unique<DeviceControl>(DeviceEngine::Hold::Released);
    mm->setSinkFactories(capture.factory(), nullptr);
    // The scenarios rely on this format: setFrom(2) means the start of track 2, and the lowest
    // byte of a position is the track.
    mm->setTimeFormat(MediaControl::FormatTmsf);
}

void EmulatedDriveTest::openDisc()
{
    // Success does not mean that a disc was found: scenarios with an empty drive pass here and
    // then see 0 tracks. A failure returns from this helper only; the row is marked failed, but
    // the scenario goes on.
    QVERIFY(OpenWait::OpenDiscDevice(*mm));
}

void EmulatedDriveTest::playUntilHeard(int track)
{
    // Drops what an earlier play left, so the peak below can only come from sound that arrives
    // from here on.
    capture.clear();
    mm->setFrom(PackTmsf(track, 0, 0, 0));
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    // The mode alone does not prove sound: silence would leave the peak at 0.
    QTRY_VERIFY2_WITH_TIMEOUT(capture.peak() > 1000, "no sound reached the sink", 10000);
    QCOMPARE(ByteOf(mm->Position(), 0), track);
}

void EmulatedDriveTest::scenarios_data()
{
    // A scenario runs only through its row here; declaring the method is not enough, as it is no
    // slot.
    QTest::addColumn<Scenario>("scenario");
    QTest::newRow("TOC and CD-Text read at start") << &EmulatedDriveTest::tocAndCdTextAtStart;
    QTest::newRow("a track plays exactly") << &EmulatedDriveTest::trackPlaysExactly;
    QTest::newRow("bad sectors play as silence") << &EmulatedDriveTest::badSectorsPlayAsSilence;
    QTest::newRow("idle: only the medium-change question")
        << &EmulatedDriveTest::idleWatchOnlyAsksWhetherTheMediumChanged;
    QTest::newRow("tray open at start, then a disc") << &EmulatedDriveTest::trayOpenAtStartThenADisc;
    QTest::newRow("no disc at start, then a disc") << &EmulatedDriveTest::noDiscAtStartThenADisc;
    QTest::newRow("disc swapped while playing") << &EmulatedDriveTest::discSwappedWhilePlaying;
    QTest::newRow("NOT READY for 4 s after the tray closes") << &EmulatedDriveTest::notReadyAfterTheTrayCloses;
    QTest::newRow("unplugged drive ends no process") << &EmulatedDriveTest::unpluggedEndsNoProcess;
    QTest::newRow("default drive found") << &EmulatedDriveTest::defaultDriveFound;
    QTest::newRow("no drive at all") << &EmulatedDriveTest::noDriveAtAll;
    QTest::newRow("Eject by CDROMEJECT") << &EmulatedDriveTest::ejectByIoctl;
    QTest::newRow("disc after Eject opens itself") << &EmulatedDriveTest::discAfterEjectOpensItself;
    QTest::newRow("Eject while the resting disc wakes") << &EmulatedDriveTest::ejectWhileTheRestingDiscWakes;
    QTest::newRow("Enhanced CD: audio ends at the session's lead-out")
        << &EmulatedDriveTest::enhancedCdEndsAudioAtTheSessionLeadOut;
    QTest::newRow("a low read speed while playing") << &EmulatedDriveTest::lowReadSpeedWhilePlaying;
    QTest::newRow("unplugged while playing: left alone") << &EmulatedDriveTest::unpluggedWhilePlayingIsLeftAlone;
}

void EmulatedDriveTest::scenarios()
{
    QFETCH(Scenario, scenario);
    (this->*scenario)();
}

void EmulatedDriveTest::tocAndCdTextAtStart()
{
    drive->insert(titledDisc);
    startControl();
    openDisc();
    QCOMPARE(mm->Tracks(), 2);
    const QList<TestMedia::DiscTrack> tracks = TestMedia::AudioTracks({2, 2, 2, 2, 2});
    // Selects the track that TrackLength() reports on, so it has to come before each reading of a
    // length.
    mm->setTrack(1);
    QCOMPARE(mm->TrackLength(), DiscTime::packedMsf(tracks[0].frames));
    mm->setTrack(2); // to the lead-out: the rest of the BIN
    // Tracks 2 to 5 of the image make up this one: with 160 frames each, 640 frames or 00:08:40.
    QCOMPARE(mm->TrackLength(), DiscTime::packedMsf(tracks[1].frames * 4));
    QCOMPARE(mm->AlbumTitle(), QStringLiteral("Night Songs"));
    QCOMPARE(mm->AlbumPerformer(), QStringLiteral("Café Trio"));
    QCOMPARE(mm->TrackTitle(1), QStringLiteral("First"));
    QCOMPARE(mm->TrackPerformer(2), QStringLiteral("Solo"));
    // Matching titles do not show where they came from; the drive's count shows that it was asked.
    QVERIFY2(seen().count(QStringLiteral("packet_43")) >= 2, "CD-Text was not asked for");
}

void EmulatedDriveTest::trackPlaysExactly()
{
    drive->insert(fiveDisc);
    startControl();
    openDisc();
    QCOMPARE(mm->Tracks(), 5);
    mm->setTrack(2);
    mm->setFrom(2);
    // The end keeps playback from running on into track 3, so the samples can be compared as a
    // whole.
    mm->setTo(TrackEnd(2, mm->TrackLength()));
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 10000);
    const int frames = TestMedia::AudioTracks({2})[0].frames;
    const QByteArray expected = TestMedia::TrackSamples(2, frames);
    // The sizes are compared first, because a mismatch then reports both numbers; the samples
    // themselves are too long to print.
    QCOMPARE(capture.samples().size(), expected.size());
    QVERIFY2(capture.samples() == expected, "the samples played are not track 2's");
    // Shows that the sound was read from the drive. More sectors than the track has are allowed,
    // since other reads count as well.
    QVERIFY(seen().sectorsRead >= frames);
}

void EmulatedDriveTest::badSectorsPlayAsSilence()
{
    // One sector is 1/75 second of 16-bit stereo at 44100 Hz: 588 samples of 4 bytes.
    constexpr int sectorBytes = 2352;
    // Sectors 40 to 42. Track 1 begins at the disc's first sector, so the same numbers index its
    // samples.
    drive->addBadSectors(40, 3, 100);
    drive->insert(fiveDisc);
    startControl();
    openDisc();
    mm->setTrack(1);
    mm->setFrom(1);
    mm->setTo(TrackEnd(1, mm->TrackLength()));
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 15000);
    const int frames = TestMedia::AudioTracks({2})[0].frames;
    const QByteArray expected = TestMedia::TrackSamples(1, frames);
    const QByteArray played = capture.samples();
    // Unreadable sectors have to be replaced, not left out: a shorter result would mean that the
    // music after them had moved forward.
    QCOMPARE(played.size(), expected.size());
    // Up to a retry piece of good sectors each side may go silent with them, no more.
    constexpr int first = 40, end = 43, piece = 8;
    // Exact up to sector 40 - 8 = 32; the check after this one is exact again from 43 + 8 = 51.
    QVERIFY2(played.left((first - piece) * sectorBytes) == expected.left((first - piece) * sectorBytes),
             "the sound before the bad sectors");
    QVERIFY2(played.mid((end + piece) * sectorBytes) == expected.mid((end + piece) * sectorBytes),
             "the sound after the bad sectors");
    const QByteArray silence(sectorBytes, '\0');
    // Sectors 32 to 50, the ones in between. A good one may be silent or intact, a bad one must be
    // silent, and nothing may be half of each.
    for (int sector = first - piece; sector < end + piece; ++sector) {
        const QByteArray heard = played.mid(sector * sectorBytes, sectorBytes);
        const bool bad = sector >= first && sector < end;
        QVERIFY2(heard == silence || (!bad && heard == expected.mid(sector * sectorBytes, sectorBytes)),
                 qPrintable(QStringLiteral("sector %1 is neither silent nor the disc's own").arg(sector)));
    }
}

void EmulatedDriveTest::idleWatchOnlyAsksWhetherTheMediumChanged()
{
    drive->insert(fiveDisc);
    startControl();
    mm->setDeviceType(QStringLiteral("CDAudio"));
    mm->setCommand(QStringLiteral("Open"));
    QVERIFY(OpenWait::Settled(*mm));
    QCOMPARE(mm->Tracks(), 5);
    const QString changed = QStringLiteral("ioctl_CDROM_MEDIA_CHANGED");
    // The first question marks the end of the opening work; a snapshot taken earlier would count
    // those calls as idle ones.
    QTRY_VERIFY_WITH_TIMEOUT(seen().count(changed) > 0, 10000);
    EmulatedDrive::Seen before = seen();
    // Two more questions put at least one full interval between the snapshots: from a count of 3
    // it waits for 5.
    QTRY_VERIFY_WITH_TIMEOUT(seen().count(changed) >= before.count(changed) + 2, 10000);
    EmulatedDrive::Seen after = seen();
    // With this one question taken out of both copies, the remaining counts must be equal: any
    // other call made while idle shows up as a difference.
    before.asked.remove(changed);
    after.asked.remove(changed);
    QCOMPARE(after.asked, before.asked);
    QCOMPARE(after.sectorsRead, before.sectorsRead);
}

// The track counts tell the states apart: 0 before a usable disc, 3 for the disc lying in the open
// tray, 5 for the one inserted later.
void EmulatedDriveTest::discFromAHalfwayOpenTray(bool trayOpen)
{
    if (trayOpen) {
        drive->insert(threeDisc);
        drive->setTrayOpen(true);
    }
    startControl();
    openDisc();
    QCOMPARE(mm->Tracks(), 0);
    drive->insert(fiveDisc);
    // No command is sent after the insert, so the control has to notice the disc and open it by
    // itself.
    QTRY_COMPARE_WITH_TIMEOUT(mm->Tracks(), 5, 10000);
    playUntilHeard(2);
}

void EmulatedDriveTest::trayOpenAtStartThenADisc()
{
    discFromAHalfwayOpenTray(true);
}

void EmulatedDriveTest::noDiscAtStartThenADisc()
{
    discFromAHalfwayOpenTray(false);
}

void EmulatedDriveTest::discSwappedWhilePlaying()
{
    drive->insert(fiveDisc);
    startControl();
    openDisc();
    playUntilHeard(1);
    // Inserted over the playing disc, with no Eject or Stop to warn the control.
    drive->insert(threeDisc);
    QTRY_COMPARE_WITH_TIMEOUT(mm->Tracks(), 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(mm->Mode() != MediaControl::ModePlaying, 10000);
    // Forgets the old disc's sound, so that a frame counted in the next half second can only be
    // playback that did not stop.
    capture.clear();
    QTest::qWait(500);
    QCOMPARE(capture.frames(), 0);
    playUntilHeard(3);
}

void EmulatedDriveTest::notReadyAfterTheTrayCloses()
{
    drive->setSpinUp(4000);
    drive->insert(fiveDisc);
    // The first disc lies in the open tray, so the control starts with 0 tracks; the second insert
    // is what begins the wait for the drive.
    drive->setTrayOpen(true);
    startControl();
    openDisc();
    QCOMPARE(mm->Tracks(), 0);
    // Started before the insert, so that it covers the whole spin-up. A control that blocked on
    // the drive would show a gap near 4000 ms, well over the limit of 1000.
    StallMeter meter;
    drive->insert(fiveDisc);
    // Checked at once: the disc must not be reported while the drive is still not ready.
    QCOMPARE(mm->Tracks(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(mm->Tracks(), 5, 15000);
    QVERIFY2(meter.longestGap() < 1000, "the control stopped answering while the drive spun up");
    playUntilHeard(2);
}

void EmulatedDriveTest::unpluggedEndsNoProcess()
{
    drive->insert(fiveDisc);
    startControl();
    openDisc();
    playUntilHeard(1);
    drive->setUnplugged(true);
    // Waits until the control has really run into the missing drive, so that the verbs below meet
    // the failure and not a drive still thought present.
    QTRY_VERIFY_WITH_TIMEOUT(!seen().unpluggedCalls.isEmpty(), 10000);
    // Every verb on the gone drive is answered; the test's process living on is the check.
    for (const char *verb : {"Stop", "Play", "Eject", "Close", "Open", "Play"})
        mm->setCommand(QString::fromLatin1(verb));
    QVERIFY(OpenWait::Settled(*mm));
    // The last verb was Play, which must not leave the control claiming to play from a drive that
    // is gone.
    QVERIFY(mm->Mode() != MediaControl::ModePlaying);
}

void EmulatedDriveTest::defaultDriveFound()
{
    // With no device named, the control has to search for the drive itself; the capability request
    // counted below shows that it asked this one.
    qunsetenv("VANTREL_CD_DEVICE");
    drive->insert(fiveDisc);
    startControl();
    openDisc();
    QCOMPARE(mm->Tracks(), 5);
    QVERIFY(seen().count(QStringLiteral("ioctl_CDROM_GET_CAPABILITY")) > 0);
}

void EmulatedDriveTest::noDriveAtAll()
{
    // A drive where no one looks for one: every place of the system's default drive is empty.
    drive.reset();
    // The old drive is reset first because a plain assignment would build the new one before
    // destroying the old, leaving two at the same time.
    drive = std::make_unique<EmulatedDrive>(QStringLiteral("/dev/vantrel-elsewhere"));
    qunsetenv("VANTREL_CD_DEVICE");
    drive->insert(fiveDisc);
    startControl();
    openDisc();
    QCOMPARE(mm->Tracks(), 0);
    // Stopped would pass for a disc that is ready to play.
    QVERIFY(mm->Mode() != MediaControl::ModeStopped);
    // The drive does exist and holds a disc, so 0 tracks alone could also mean a failed read. No
    // open at all shows that it was never tried.
    QCOMPARE(seen().count(QStringLiteral("open")), 0);
}

void EmulatedDriveTest::ejectByIoctl()
{
    drive->insert(fiveDisc);
    startControl();
    openDisc();
    playUntilHeard(1);
    mm->setCommand(QStringLiteral("Eject"));
    QTRY_VERIFY_WITH_TIMEOUT(ejects() > 0, 10000);
    // The wait accepts either kind of eject; these two checks then require the ioctl, and only
    // once.
    QCOMPARE(seen().ejectStartStop, 0);
    QCOMPARE(seen().ejectIoctl, 1);
}

void EmulatedDriveTest::discAfterEjectOpensItself()
{
    drive->insert(fiveDisc);
    startControl();
    openDisc();
    mm->setCommand(QStringLiteral("Eject"));
    QTRY_VERIFY_WITH_TIMEOUT(ejects() > 0, 10000);
    // The ejected disc's tracks must be gone before the next one goes in, or the later count could
    // not be told from a leftover.
    QCOMPARE(mm->Tracks(), 0);
    drive->insert(threeDisc);
    QTRY_COMPARE_WITH_TIMEOUT(mm->Tracks(), 3, 15000);
    playUntilHeard(2);
}

void EmulatedDriveTest::ejectWhileTheRestingDiscWakes()
{
    drive->insert(fiveDisc);
    startControl();
    mm->setDeviceType(QStringLiteral("CDAudio"));
    // Opened by plain commands instead of openDisc(), so that the disc is at rest and the Play
    // below has to wake it.
    mm->setCommand(QStringLiteral("Open"));
    QVERIFY(OpenWait::Settled(*mm));
    QCOMPARE(mm->Tracks(), 5);
    mm->setFrom(PackTmsf(1, 0, 0, 0));
    mm->setCommand(QStringLiteral("Play")); // the device is being made
    // Sent straight after Play, without waiting, so that it arrives while the device is still
    // being made. The late device must not bring back the tracks or the playing mode, as the last
    // two checks show.
    mm->setCommand(QStringLiteral("Eject"));
    QTRY_VERIFY_WITH_TIMEOUT(ejects() > 0, 10000);
    QCOMPARE(mm->Tracks(), 0);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeOpen));
}

void EmulatedDriveTest::enhancedCdEndsAudioAtTheSessionLeadOut()
{
    drive->insert(enhancedDisc);
    startControl();
    openDisc();
    // The data track is counted too, although it lies in the second session.
    QCOMPARE(mm->Tracks(), 4);
    mm->setTrack(2);
    QCOMPARE(mm->TrackLength(), DiscTime::packedMsf(enhancedTracks[1].frames));
    // Track 2 ends where track 3 begins, but track 3 is the last of its session and must end at
    // that session's lead-out. Measured to the start of track 4, it would also take in whatever
    // lies between the sessions.
    mm->setTrack(3);
    QCOMPARE(mm->TrackLength(), DiscTime::packedMsf(enhancedTracks[2].frames));
}

void EmulatedDriveTest::lowReadSpeedWhilePlaying()
{
    const int maximum = 24;
    drive->setSpeed(maximum);
    drive->insert(fiveDisc);
    startControl();
    openDisc();
    playUntilHeard(1);
    const QList<int> speeds = seen().speeds;
    // 0 is left out because it stands for the maximum, as the check after Close shows; only a real
    // reduction counts.
    QVERIFY2(std::any_of(speeds.begin(), speeds.end(), [](int s) { return s > 0 && s < maximum; }),
             "no speed below the drive's maximum was selected");
    mm->setCommand(QStringLiteral("Close"));
    // The list may still be empty, and last() must not be called on an empty list, so that is
    // tested first.
    QTRY_VERIFY2_WITH_TIMEOUT(!seen().speeds.isEmpty() && seen().speeds.last() == 0,
                              "Close did not give the drive its maximum speed back", 10000);
}

void EmulatedDriveTest::unpluggedWhilePlayingIsLeftAlone()
{
    drive->insert(fiveDisc);
    startControl();
    openDisc();
    playUntilHeard(1);
    drive->setUnplugged(true);
    // With the drive gone its disc has to go as well; the rate of calls is measured after that.
    QTRY_COMPARE_WITH_TIMEOUT(mm->Tracks(), 0, 15000);
    // Eight seconds of the drive's calls after the first failures: about one a second at most.
    QTRY_VERIFY_WITH_TIMEOUT(!seen().unpluggedCalls.isEmpty(), 10000);
    // Runs the event loop while it waits, so the control's own timers keep working and their calls
    // are counted.
    QTest::qWait(8000);
    const QList<qint64> calls = seen().unpluggedCalls;
    // Calls in the first 2000 ms after the first one are not counted, since several operations may
    // fail together there. If the first came at 5000, only those after 7000 count. The list cannot
    // be empty here, because the wait above saw a call.
    const qint64 settled = calls.first() + 2000;
    const auto late = std::count_if(calls.begin(), calls.end(), [settled](qint64 t) { return t > settled; });
    // One call a second over the eight seconds, plus two to spare; a control retrying in a tight
    // loop would go far beyond that.
    QVERIFY2(late <= 8 + 2,
             qPrintable(QStringLiteral("%1 calls on the unplugged drive after the first failures").arg(late)));
}

// An application object is needed here: the waits run its event loop.
QTEST_MAIN(EmulatedDriveTest)
#include "tst_emulateddrive.moc"
