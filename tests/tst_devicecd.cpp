// The CD device on generated disc images, read through libcdio as a drive would be.
#include "AudioCapture.h"
#include "OpenWait.h"
#include "TestMedia.h"
#include "platform/Numbers.h"
#include "platform/device/CdDevice.h"
#include "platform/device/DeviceControl.h"
#include "platform/disc/DiscFactory.h"
#include "platform/disc/DiscSource.h"
#include "platform/disc/DiscTime.h"

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Numbers::ByteOf;
using Numbers::PackTmsf;
using Numbers::TrackEnd;

namespace {

// One line of cd-info's list. `lsn` is the sector the track starts at, counted from the start of
// the disc, so the difference of two neighbours is a track's length in frames.
struct TocEntry {
    int track;
    int lsn;
};

// The track list cd-info prints for an image, the lead-out last.
QList<TocEntry> cdInfoToc(const QString &cue)
{
    QProcess cdInfo;
    cdInfo.start(QStringLiteral("cd-info"), {"--no-device-info", "--no-cddb", "--cue-file", cue});
    // Also false when cd-info could not be started. Either way the list is empty, which the caller
    // reports as a failure.
    if (!cdInfo.waitForFinished(10000))
        return {};
    QList<TocEntry> toc;
    // Captures the track number and the sector and skips the time between them. A line such as "
    // 2: 00:06:10  000310 audio" gives track 2 at sector 310. The multiline option lets ^ match at
    // the start of each line of the output.
    static const QRegularExpression line(QStringLiteral(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (audio|data|leadout))"),
                                         QRegularExpression::MultilineOption);
    for (const auto &match : line.globalMatch(QString::fromUtf8(cdInfo.readAllStandardOutput())))
        toc.append({match.captured(1).toInt(), match.captured(2).toInt()});
    return toc;
}

// Frames from the start of its track of a TMSF position.
int framesIntoTrack(qint32 tmsf)
{
    // The track number plays no part in the result, so two values can be compared only within one
    // track. Tests that need the track check byte 0 of the position beside it.
    return int(DiscTime::framesAt(tmsf, 1));
}

} // namespace

// Runs a real DeviceControl on image files and compares what it reports with cd-info, and what it
// plays with the image's own bytes. The media are written once for the run, while each test and
// each data row gets a fresh device and an empty capture.
class DeviceCdTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tocAgreesWithCdInfo_data();
    void tocAgreesWithCdInfo();
    void positionShowsTheFrameItFallsIn_data();
    void positionShowsTheFrameItFallsIn();
    void playsExactlyOneTrackAndStopsAtItsEnd();
    void playAfterStopStartsWithTheTrack_data();
    void playAfterStopStartsWithTheTrack();
    void seeksWhilePlayingLeaveTheLastRangeExact();
    void dataTrackNeverPlays();
    void prevNextStepAndBack();
    void pauseAndPlayButtonResume();
    void stoppedDiscKeepsItsSinkAWhile();
    void ejectReleasesTheImage();
    void cdTextOfTheOpenDisc();
    void missingDiscFailsOpen_data();
    void missingDiscFailsOpen();
    void freedSourceIsNeverCalledBack();

private:
    // Puts an image in and opens it with positions in TMSF. It succeeds once the open has settled,
    // even if no disc could be read, so a test of bad images can call it and then look at Mode().
    void openDisc(const QString &cue);

    QTemporaryDir folder;
    // Cue sheet of a disc with three tracks of little more than a second each, short enough to be
    // played to the end.
    QString shortDisc;
    // Takes the samples in place of a sound card. It is declared before `mm`, so it outlives the
    // device that feeds it.
    AudioCapture capture;
    std::unique_ptr<DeviceControl> mm;
};

void DeviceCdTest::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(TestMedia::WriteStandardSet(folder.path()));
    shortDisc = TestMedia::WriteDiscImage(folder.path(), QStringLiteral("short"), TestMedia::AudioTracks({1, 1, 1}));
    QVERIFY(!shortDisc.isEmpty());
}

void DeviceCdTest::init()
{
    // The drive holds disc5; other discs are images put in it.
    qputenv("VANTREL_CD_DEVICE", folder.filePath(QStringLiteral("disc5.cue")).toLocal8Bit());
    mm = std::make_unique<DeviceControl>(DeviceEngine::Hold::Released);
    // Given before a disc is opened, so that the open builds its sound output on the capture.
    mm->setSinkFactories(capture.factory(), nullptr);
    capture.clear();
}

void DeviceCdTest::cleanup()
{
    // Ends the device, and whatever it still plays, before the next test sets up its own.
    mm.reset();
}

void DeviceCdTest::openDisc(const QString &cue)
{
    mm->InsertDisc(cue);
    mm->setDeviceType(QStringLiteral("CDAudio"));
    mm->setTimeFormat(MediaControl::FormatTmsf);
    // A failure here returns from this helper only; the calling test carries on to its next check.
    QVERIFY(OpenWait::OpenDiscDevice(*mm));
}

void DeviceCdTest::tocAgreesWithCdInfo_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("five audio tracks") << "disc5";
    QTest::newRow("twenty tracks") << "disc20";
    QTest::newRow("data track first") << "datadisc";
}

void DeviceCdTest::tocAgreesWithCdInfo()
{
    QFETCH(QString, base);
    const QString cue = folder.filePath(base + QStringLiteral(".cue"));
    const QList<TocEntry> toc = cdInfoToc(cue);
    // One track and the lead-out are the least that can be compared.
    QVERIFY2(toc.size() >= 2, "cd-info printed no track list");
    // 170 is the number the CD format gives the lead-out, so the last entry marks the end of the
    // last track.
    QCOMPARE(toc.last().track, 170);

    openDisc(cue);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    // The lead-out is an entry of the list but not a track.
    QCOMPARE(mm->Tracks(), toc.size() - 1);
    for (int i = 0; i + 1 < toc.size(); ++i) {
        mm->setTrack(toc[i].track);
        // A track is as long as the distance to the next start. Track 2 of disc5 starts at sector
        // 310 and track 1 at 0, so track 1 is 310 frames, or 4 seconds and 10 frames.
        QCOMPARE(mm->TrackLength(), DiscTime::packedMsf(toc[i + 1].lsn - toc[i].lsn));
    }
    // One past the last track: a list of five tracks and the lead-out has six entries, and track 6
    // has no length.
    mm->setTrack(toc.size());
    QCOMPARE(mm->TrackLength(), 0);
}

// A second has 75 frames, so a time falls in frame ms * 75 / 1000, rounded down. 13 ms gives
// 0.975, still frame 0. 1986 ms gives 148.95, frame 148, which is 1 second and 73 frames. 1999 ms
// gives 149.925, the last frame before second 2.
void DeviceCdTest::positionShowsTheFrameItFallsIn_data()
{
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<qint32>("tmsf");
    QTest::newRow("disc start") << 0 << PackTmsf(1, 0, 0, 0);
    QTest::newRow("inside the first frame") << 13 << PackTmsf(1, 0, 0, 0);
    QTest::newRow("a frame's start, rounded down") << 1986 << PackTmsf(1, 0, 1, 73);
    QTest::newRow("just before a second") << 1999 << PackTmsf(1, 0, 1, 74);
    QTest::newRow("on the second") << 2000 << PackTmsf(1, 0, 2, 0);
    // Track 2 starts at 4.1333 s, inside a second.
    QTest::newRow("just before track 2's second 1") << 5133 << PackTmsf(2, 0, 0, 74);
    // Track 2 starts at frame 310. 5134 ms is 385.05, frame 385, which is 75 frames into the track
    // and so its second 1. One millisecond earlier is 384.975, frame 384, or 74 frames in.
    QTest::newRow("track 2's second 1") << 5134 << PackTmsf(2, 0, 1, 0);
}

void DeviceCdTest::positionShowsTheFrameItFallsIn()
{
    QFETCH(int, milliseconds);
    QFETCH(qint32, tmsf);
    openDisc(folder.filePath(QStringLiteral("disc5.cue")));
    // The format governs how From, To and Position are read, so it is set to milliseconds for the
    // range and back to TMSF for the answer.
    mm->setTimeFormat(MediaControl::FormatMilliseconds);
    mm->setFrom(milliseconds);
    // A range that ends where it starts moves the disc there without playing.
    mm->setTo(milliseconds);
    mm->setCommand(QStringLiteral("Play"));
    mm->setTimeFormat(MediaControl::FormatTmsf);
    QCOMPARE(mm->Position(), tmsf);
}

void DeviceCdTest::playsExactlyOneTrackAndStopsAtItsEnd()
{
    openDisc(shortDisc);
    mm->setTrack(2);
    const qint32 length = mm->TrackLength();
    const qint32 end = TrackEnd(2, length);
    // Byte 0 of a TMSF value is the track, so the bare number 2 means track 2 at 00:00:00.
    mm->setFrom(2);
    mm->setTo(end);
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(mm->From(), 0); // forgotten once the verb has run
    QCOMPARE(mm->To(), 0);

    int lastFrames = 0;
    QElapsedTimer clock;
    clock.start();
    // The time limit ends the loop if the device hangs; the mode check after it then fails.
    while (mm->Mode() != MediaControl::ModeStopped && clock.elapsed() < 10000) {
        const qint32 position = mm->Position();
        QCOMPARE(ByteOf(position, 0), 2);
        // The position may stand still between two looks but must not go back, nor pass the end of
        // the range.
        QVERIFY(framesIntoTrack(position) >= lastFrames);
        QVERIFY(framesIntoTrack(position) <= framesIntoTrack(end));
        lastFrames = framesIntoTrack(position);
        // Runs the event loop between looks, so the device's queued work goes on.
        QTest::qWait(40);
    }
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    QVERIFY2(lastFrames > 0, "the position never moved");
    // The position rests on the end of track 2 and does not turn into the start of track 3.
    QCOMPARE(mm->Position(), end);

    QFile bin(folder.filePath(QStringLiteral("short.bin")));
    QVERIFY(bin.open(QIODevice::ReadOnly));
    const int trackFrames = framesIntoTrack(end);
    // The tracks follow one another in the image, so the length of track 1 is where track 2
    // starts. With 85 frames a track, track 2 fills sectors 85 to 169.
    const int trackStart = TestMedia::AudioTracks({1})[0].frames;
    QVERIFY(bin.seek(qint64(trackStart) * DiscTime::SectorBytes));
    const QByteArray expected = bin.read(qint64(trackFrames) * DiscTime::SectorBytes);
    const QByteArray played = capture.samples();
    // Sizes come first, so a play that is too short or too long is told apart from one with wrong
    // samples.
    QCOMPARE(played.size(), expected.size());
    QVERIFY2(played == expected, "the samples played are not track 2's");
}

// A play after a stop starts with the track's own first samples, whatever the
// sound was doing before: on from where Prev left it, and to the track's end.
void DeviceCdTest::playAfterStopStartsWithTheTrack_data()
{
    QTest::addColumn<bool>("toTrackEnd");
    QTest::newRow("on from where Prev left it") << false;
    QTest::newRow("to the track's end") << true;
}

void DeviceCdTest::playAfterStopStartsWithTheTrack()
{
    QFETCH(bool, toTrackEnd);
    openDisc(shortDisc);
    mm->setFrom(PackTmsf(2, 0, 0, 0));
    mm->setCommand(QStringLiteral("Play"));
    // Waits for half a second of sound, so the Stop meets a pipeline that is well under way.
    QTRY_VERIFY_WITH_TIMEOUT(capture.frames() > AudioCapture::SampleRate / 2, 10000);
    mm->setCommand(QStringLiteral("Stop"));
    mm->setCommand(QStringLiteral("Prev"));
    // Lets samples still on their way arrive before the capture is emptied; they would otherwise
    // stand in front of the play under test.
    QTest::qWait(300);
    capture.clear();
    mm->setTrack(2);
    // Without From and To the device plays on from track 2's start, where Prev left it, and past
    // the track to the end of the disc. That row therefore checks only how the sound begins, while
    // the other also checks its length.
    if (toTrackEnd) {
        mm->setFrom(2);
        mm->setTo(TrackEnd(2, mm->TrackLength()));
    }
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 10000);
    const QByteArray played = capture.samples();
    const QByteArray expected = TestMedia::TrackSamples(2, 85);
    QVERIFY2(played.startsWith(expected), "the play after Stop did not start with track 2's samples");
    if (toTrackEnd)
        QCOMPARE(played.size(), expected.size());
}

void DeviceCdTest::seeksWhilePlayingLeaveTheLastRangeExact()
{
    openDisc(shortDisc);
    mm->setFrom(PackTmsf(1, 0, 0, 0));
    mm->setCommand(QStringLiteral("Play"));
    QTRY_VERIFY_WITH_TIMEOUT(capture.frames() > 0, 10000);
    // Each "Play" moves the range while sectors are being read for the one before.
    for (int i = 0; i < 30; ++i) {
        // Goes round tracks 1, 2 and 3 at changing frames within their first second. For i = 11 it
        // is track 3, frame 77 % 75 = 2.
        mm->setFrom(PackTmsf(1 + i % 3, 0, 0, 7 * i % 75));
        mm->setCommand(QStringLiteral("Play"));
        // Waits 0, 5, 10 or 15 ms in turn, so the next Play hits the reading at different stages.
        QTest::qWait(i % 4 * 5);
    }
    mm->setTrack(2);
    const qint32 end = TrackEnd(2, mm->TrackLength());
    mm->setFrom(2);
    mm->setTo(end);
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 10000);
    // The end reached must be that of the last range, not of one of the thirty before it.
    QCOMPARE(mm->Position(), end);

    QFile bin(folder.filePath(QStringLiteral("short.bin")));
    QVERIFY(bin.open(QIODevice::ReadOnly));
    QVERIFY(bin.seek(qint64(TestMedia::AudioTracks({1})[0].frames) * DiscTime::SectorBytes));
    const QByteArray track2 = bin.read(qint64(framesIntoTrack(end)) * DiscTime::SectorBytes);
    // The capture also holds bits of the earlier ranges, so only its end is compared. Samples from
    // an older range after or inside track 2 would break the match.
    QVERIFY2(capture.samples().endsWith(track2), "the last range did not play exactly track 2");
}

void DeviceCdTest::dataTrackNeverPlays()
{
    openDisc(folder.filePath(QStringLiteral("datadisc.cue")));
    QCOMPARE(mm->Tracks(), 3);
    mm->setTrack(1);
    // The range is a valid one, the whole of track 1, so the refusal can only come from the track
    // holding data.
    mm->setFrom(1);
    mm->setTo(TrackEnd(1, mm->TrackLength()));
    const qint32 before = mm->Position();
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    // Gives a wrongly started play time to reach the sink before the capture is checked.
    QTest::qWait(300);
    QCOMPARE(capture.frames(), 0);
    QCOMPARE(mm->Position(), before);

    // The audio after it plays, under its own number.
    mm->setFrom(PackTmsf(3, 0, 1, 0));
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    // A peak above 1000 shows that real sound came through and not just silent samples.
    QTRY_VERIFY_WITH_TIMEOUT(capture.peak() > 1000, 10000);
    QCOMPARE(ByteOf(mm->Position(), 0), 3);
}

void DeviceCdTest::prevNextStepAndBack()
{
    openDisc(folder.filePath(QStringLiteral("disc5.cue")));
    QCOMPARE(mm->Position(), PackTmsf(1, 0, 0, 0));
    // On a stopped disc Step moves on by one frame and Back returns by one.
    mm->setCommand(QStringLiteral("Step"));
    QCOMPARE(mm->Position(), PackTmsf(1, 0, 0, 1));
    mm->setCommand(QStringLiteral("Back"));
    // The first Back undoes the Step. The second finds the disc at its first frame and leaves it
    // there.
    mm->setCommand(QStringLiteral("Back")); // before the disc's start: nothing
    QCOMPARE(mm->Position(), PackTmsf(1, 0, 0, 0));

    mm->setFrom(PackTmsf(3, 0, 2, 5));
    // An empty range again, used to place the disc inside track 3 without playing.
    mm->setTo(PackTmsf(3, 0, 2, 5));
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(mm->Position(), PackTmsf(3, 0, 2, 5));
    mm->setCommand(QStringLiteral("Prev"));
    QCOMPARE(mm->Position(), PackTmsf(3, 0, 0, 0));
    mm->setCommand(QStringLiteral("Prev")); // the verb never goes back a track
    QCOMPARE(mm->Position(), PackTmsf(3, 0, 0, 0));

    // The user's own presses: a second within 3 s goes to the track before.
    qint64 now = 100000;
    // Time now moves only when the test says so, which makes the 3 second limit exact however slow
    // the machine is.
    mm->setClock([&now] { return now; });
    auto *prev = mm->findChild<QAbstractButton *>(QStringLiteral("Prev"));
    QVERIFY(prev && prev->isEnabled());
    struct Press {
        qint64 after; // ms since the press before
        qint32 position;
    };
    // The first press comes long after any other and stays at track 3's start. 2999 ms later is
    // within the limit and goes to track 2. 3000 ms is no longer within it, so the disc stays at
    // track 2's start. 1 ms after that goes to track 1, and the last press has no track before it
    // to go to.
    const Press presses[] = {{10000, PackTmsf(3, 0, 0, 0)},
                             {2999, PackTmsf(2, 0, 0, 0)},
                             {3000, PackTmsf(2, 0, 0, 0)},
                             {1, PackTmsf(1, 0, 0, 0)},
                             {1, PackTmsf(1, 0, 0, 0)}};
    for (const Press &press : presses) {
        // The clock moves before the click, so `after` is the gap the button sees.
        now += press.after;
        prev->click();
        QCOMPARE(mm->Position(), press.position);
    }
    mm->setCommand(QStringLiteral("Next"));
    QCOMPARE(mm->Position(), PackTmsf(2, 0, 0, 0));
    mm->setCommand(QStringLiteral("Next"));
    QCOMPARE(mm->Position(), PackTmsf(3, 0, 0, 0));

    // Playing: Prev keeps playing from the track's start; Step does nothing.
    mm->setFrom(PackTmsf(3, 0, 1, 0));
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    mm->setCommand(QStringLiteral("Step"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModePlaying));
    mm->setCommand(QStringLiteral("Prev"));
    // The jump back may still be under way, so seeking is accepted too. The position must already
    // show the target.
    QVERIFY(mm->Mode() == MediaControl::ModePlaying || mm->Mode() == MediaControl::ModeSeeking);
    QCOMPARE(mm->Position(), PackTmsf(3, 0, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
}

void DeviceCdTest::pauseAndPlayButtonResume()
{
    openDisc(folder.filePath(QStringLiteral("disc5.cue"))); // 4 s in track 1: room for a slow machine
    mm->setFrom(1);
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    // Pausing at frame 0 would not tell a resume from a fresh start, so the test waits until the
    // track has moved on.
    QTRY_VERIFY_WITH_TIMEOUT(framesIntoTrack(mm->Position()) > 0, 10000);
    mm->setCommand(QStringLiteral("Pause"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModePaused));
    const qint32 paused = mm->Position();
    QVERIFY(framesIntoTrack(paused) > 0);
    QTest::qWait(300);
    // The position must hold still for as long as the pause lasts.
    QCOMPARE(mm->Position(), paused);

    auto *play = mm->findChild<QAbstractButton *>(QStringLiteral("Play"));
    QVERIFY(play && play->isEnabled());
    // A real click on the button, not the verb, since this is about what the user's own Play does
    // after a pause.
    QTest::mouseClick(play, Qt::LeftButton);
    // Nothing may be skipped or replayed: the click goes on from the paused frame.
    QCOMPARE(mm->Position(), paused);
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(framesIntoTrack(mm->Position()) > framesIntoTrack(paused), 10000);
    QCOMPARE(ByteOf(mm->Position(), 0), 1);
}

// An open disc rests with its sink closed until played (a sound-server stream
// costs a server and wakes); once played, a stop keeps the stream corked for
// the next play, and a long idle lets it go. A play from rest is still exact.
void DeviceCdTest::stoppedDiscKeepsItsSinkAWhile()
{
    GstElement *sink = nullptr;
    // Replaces the factory from init() before the disc is opened, so that `sink` points at the
    // element this device really uses.
    mm->setSinkFactories([this, &sink] { return sink = capture.newSink(); }, nullptr);
    auto sinkState = [&sink] {
        GstState state = GST_STATE_VOID_PENDING;
        // A timeout of 0 returns the present state at once, without waiting for a change that is
        // under way.
        gst_element_get_state(sink, &state, nullptr, 0);
        return state;
    };
    openDisc(shortDisc);
    QVERIFY(sink);
    // READY means the sink exists but holds no running stream.
    QCOMPARE(sinkState(), GST_STATE_READY);

    mm->setFrom(1);
    mm->setCommand(QStringLiteral("Play"));
    QTRY_VERIFY_WITH_TIMEOUT(mm->Mode() == MediaControl::ModePlaying && framesIntoTrack(mm->Position()) > 0, 10000);
    QCOMPARE(sinkState(), GST_STATE_PLAYING);
    mm->setCommand(QStringLiteral("Pause"));
    QTRY_COMPARE_WITH_TIMEOUT(sinkState(), GST_STATE_PAUSED, 10000);
    // Set before the Stop, so that the idle time it starts is half a second. The setter is static
    // and so is not bound to this one device.
    MediaDevice::setRestAfter(500);
    mm->setCommand(QStringLiteral("Stop"));
    // Straight after the Stop the stream is still held; only the idle time that follows takes it
    // down to READY.
    QCOMPARE(sinkState(), GST_STATE_PAUSED);
    const qint32 stopped = mm->Position();
    QCOMPARE(ByteOf(stopped, 0), 1);
    QTRY_COMPARE_WITH_TIMEOUT(sinkState(), GST_STATE_READY, 10000);
    // A minute from here on, so the sink cannot go to rest again before the PAUSED check after the
    // next play.
    MediaDevice::setRestAfter(60 * 1000);

    // On from where it stopped to the end of track 1.
    capture.clear();
    mm->setTrack(1);
    // Only the end is set, so the play begins where the Stop left the disc.
    mm->setTo(TrackEnd(1, mm->TrackLength()));
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 10000);
    QCOMPARE(sinkState(), GST_STATE_PAUSED);
    QFile bin(folder.filePath(QStringLiteral("short.bin")));
    QVERIFY(bin.open(QIODevice::ReadOnly));
    // Track 1 starts at byte 0 of the image, so its length is also the offset of its end.
    const qint64 trackBytes = qint64(TestMedia::AudioTracks({1})[0].frames) * DiscTime::SectorBytes;
    const qint64 stopByte = qint64(framesIntoTrack(stopped)) * DiscTime::SectorBytes;
    // The play ran to the track's end, so its first byte lies as far before that end as there are
    // captured bytes.
    const qint64 startByte = trackBytes - capture.samples().size();
    // The position counts whole frames while the sound can stop inside one, so any byte of that
    // frame is accepted. Stopped at frame 20, with 2352 bytes a sector, the start may be from
    // 47040 up to but not including 49392.
    QVERIFY2(startByte >= stopByte && startByte < stopByte + DiscTime::SectorBytes,
             "the play did not start where the stop left the disc");
    QVERIFY(bin.seek(startByte));
    QVERIFY2(capture.samples() == bin.read(trackBytes - startByte), "the samples played are not track 1's");
}

void DeviceCdTest::cdTextOfTheOpenDisc()
{
    // disc5's sound under a sheet that names the album and some of its two tracks.
    QFile sheet(folder.filePath(QStringLiteral("titled.cue")));
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    // The bytes c3 a9 are é in UTF-8. The sheet leaves out track 1's performer and track 2's title
    // on purpose, and names disc5.bin relative to its own folder.
    sheet.write("TITLE \"Night Songs\"\nPERFORMER \"Caf\xc3\xa9 Trio\"\nFILE \"disc5.bin\" BINARY\n"
                "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
                "  TRACK 02 AUDIO\n    PERFORMER Solo\n    INDEX 01 00:04:10\n");
    // Closing writes out what is still buffered, so the device finds the whole sheet.
    sheet.close();
    openDisc(sheet.fileName());
    // Two tracks although the same sound has five in disc5.cue: the sheet decides, not the data
    // file.
    QTRY_COMPARE_WITH_TIMEOUT(mm->Tracks(), 2, 10000);
    QCOMPARE(mm->AlbumTitle(), QStringLiteral("Night Songs"));
    QCOMPARE(mm->AlbumPerformer(), QStringLiteral("Café Trio"));
    QCOMPARE(mm->TrackTitle(1), QStringLiteral("First"));
    // A missing performer stays empty; the album's does not take its place.
    QCOMPARE(mm->TrackPerformer(1), QString());
    // Without a title the caption falls back to the track's number in two digits.
    QCOMPARE(mm->TrackCaption(2), QStringLiteral("Track 02"));
    QCOMPARE(mm->TrackPerformer(2), QStringLiteral("Solo"));
    // A track number past the end gives an empty title.
    QCOMPARE(mm->TrackTitle(3), QString());

    mm->setCommand(QStringLiteral("Eject"));
    // The texts belong to the disc and go with it when it is ejected.
    QCOMPARE(mm->AlbumTitle(), QString());
    QCOMPARE(mm->TrackTitle(1), QString());
}

void DeviceCdTest::ejectReleasesTheImage()
{
    openDisc(folder.filePath(QStringLiteral("disc5.cue")));
    mm->setFrom(2);
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    mm->setCommand(QStringLiteral("Eject"));
    // Ejecting in the middle of a play stops it and leaves the tray open with no tracks.
    QCOMPARE(mm->Mode(), int(MediaControl::ModeOpen));
    QCOMPARE(mm->Tracks(), 0);
    // With the tray open there is nothing to play, and Play must not close it.
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeOpen));

    mm->setCommand(QStringLiteral("Open")); // reads the disc again
    QVERIFY(OpenWait::Settled(*mm));
    QCOMPARE(mm->Tracks(), 5);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
}

// Each image fails at another point: no file, a sheet whose sound file is absent, a sheet that
// makes no sense, and a sheet with nothing in it.
void DeviceCdTest::missingDiscFailsOpen_data()
{
    QTest::addColumn<QString>("image");
    QTest::newRow("no such image") << "nothing.cue";
    QTest::newRow("cue without its bin") << "lonely.cue";
    QTest::newRow("garbage") << "garbage.cue";
    QTest::newRow("empty") << "empty.cue";
}

void DeviceCdTest::missingDiscFailsOpen()
{
    QFETCH(QString, image);
    QVERIFY(!TestMedia::WriteCueWithoutBin(folder.path(), QStringLiteral("lonely")).isEmpty());
    QVERIFY(TestMedia::WriteGarbage(folder.filePath(QStringLiteral("garbage.cue"))));
    QVERIFY(TestMedia::WriteEmpty(folder.filePath(QStringLiteral("empty.cue"))));

    // A good disc goes in first, so the failed open also has to drop the five tracks known from
    // before.
    openDisc(folder.filePath(QStringLiteral("disc5.cue")));
    QCOMPARE(mm->Tracks(), 5);
    openDisc(folder.filePath(image));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeNotOpen));
    QCOMPARE(mm->Tracks(), 0);
    // Opening again by the verbs must fail in the same way and not bring the earlier disc back.
    mm->setCommand(QStringLiteral("Close"));
    mm->setCommand(QStringLiteral("Open"));
    QVERIFY(OpenWait::Settled(*mm));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeNotOpen));
    QCOMPARE(mm->Tracks(), 0);
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeNotOpen));

    // A failed open must leave the device usable: the good disc opens again in the same control.
    openDisc(folder.filePath(QStringLiteral("disc5.cue")));
    QCOMPARE(mm->Tracks(), 5);
}

void DeviceCdTest::freedSourceIsNeverCalledBack()
{
    const std::unique_ptr<DiscMedium> medium = DiscFactory::open(folder.filePath(QStringLiteral("disc5.cue")));
    QVERIFY(medium);
    GstElement *pipeline = gst_parse_launch("appsrc name=disc ! fakesink", nullptr);
    QVERIFY(pipeline);
    // Returns a reference of its own, which is given back at the end beside the pipeline's.
    GstElement *appsrc = gst_bin_get_by_name(GST_BIN(pipeline), "disc");
    // Connects a source to the appsrc and destroys it at once, while the appsrc and the medium
    // live on. Any callback it left behind would now run on freed memory.
    std::make_unique<DiscSource>(*medium, GST_APP_SRC(appsrc)).reset();
    // Restarted after its source went, the appsrc seeks and asks for data through its signals, not the source.
    g_signal_connect(appsrc, "seek-data", G_CALLBACK(+[](GstAppSrc *, guint64) { return gboolean(TRUE); }), nullptr);
    gint asked = 0;
    // The swapped form passes the counter's address as the first argument. The signal comes from a
    // GStreamer thread, so the counter is changed and read atomically.
    g_signal_connect_swapped(appsrc, "need-data", G_CALLBACK(+[](gint *count) { g_atomic_int_inc(count); }), &asked);
    // PAUSED is enough to start the streaming thread, which asks the appsrc for data to preroll
    // the sink.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    QTRY_VERIFY_WITH_TIMEOUT(g_atomic_int_get(&asked) > 0, 10000);
    // Stops the streaming thread before the references go, and before `asked`, which the handler
    // writes to, leaves scope.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(appsrc);
    gst_object_unref(pipeline);
}

QTEST_MAIN(DeviceCdTest)
#include "tst_devicecd.moc"
