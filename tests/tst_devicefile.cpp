// The file devices: WAV, MIDI and AVI files played through playbin into a capturing sink.
#include "AudioCapture.h"
#include "OpenWait.h"
#include "TestMedia.h"
#include "platform/device/DeviceControl.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

// Opens generated media files in a DeviceControl, plays ranges of them and compares the reported
// mode and position with the amount and loudness of the sound captured. The files are made once in
// initTestCase, with known lengths that the expected values below rely on, while each test gets
// its own control and a cleared capture. Device events reach the control through the event loop,
// so the tests wait with QTRY macros or qWait; the one test that sleeps instead does so to hold
// those events back.
class DeviceFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Qt Test runs the slots in the order declared here, so this one comes first although its body
    // is the last in the file.
    void aStaleEndNeverEndsANewerRange();
    void playsAMillisecondRangeAndStopsAtItsEnd_data();
    void playsAMillisecondRangeAndStopsAtItsEnd();
    void pauseKeepsThePlaceAndPlayButtonResumes_data();
    void pauseKeepsThePlaceAndPlayButtonResumes();
    void silentMutesTheSink();
    void prevNextStepAndBack_data();
    void prevNextStepAndBack();
    void contentDecidesTheDevice_data();
    void contentDecidesTheDevice();
    void playsWhatPlaybinPlays_data();
    void playsWhatPlaybinPlays();
    void timeFormatIsMillisecondsOnly();

private:
    void open(const QString &type, const QString &name);
    QString path(const QString &name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    // Declared before the control, so that it is destroyed after it; the control's sinks deliver
    // into this object.
    AudioCapture capture;
    std::unique_ptr<DeviceControl> mm;
};

void DeviceFileTest::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(TestMedia::WriteWav(path(QStringLiteral("tone.wav")), 2500));
    // The second argument sets the length in steps of 500 ms: 6 gives the 3000 ms expected of
    // tune.mid, and 2 the 1000 ms expected of tune.rmi further down.
    QVERIFY(TestMedia::WriteMidi(path(QStringLiteral("tune.mid")), 6));
    QVERIFY(TestMedia::WriteAvi(path(QStringLiteral("clip.avi")), 2000));
    // MIDI content under a .wav name, for the rows that check that the name does not decide.
    QVERIFY(QFile::copy(path(QStringLiteral("tune.mid")), path(QStringLiteral("tune.wav"))));
    using TestMedia::WaveVariant;
    // The first entry is spelled as std::pair to fix the type of the list; the bare braces after
    // it are converted to that type. Each variant lasts 1000 ms, the length playsWhatPlaybinPlays
    // expects.
    for (const auto &[name, variant] : {std::pair{"rf64.wav", WaveVariant::Rf64},
                                        {"extensible.wav", WaveVariant::Extensible},
                                        {"float.wav", WaveVariant::Float},
                                        {"u8.wav", WaveVariant::Unsigned8},
                                        {"mulaw.wav", WaveVariant::MuLaw}})
        QVERIFY(TestMedia::WriteWav(path(QString::fromLatin1(name)), 1000, variant));
    // The reverse case of tune.wav: proper wave content under a name that does not tell.
    QVERIFY(QFile::copy(path(QStringLiteral("rf64.wav")), path(QStringLiteral("rf64.dat"))));
    QVERIFY(TestMedia::WriteAvi(path(QStringLiteral("mute.avi")), 1000, false));
    QVERIFY(TestMedia::WriteMidi(path(QStringLiteral("tune.rmi")), 2, true));
    QVERIFY(TestMedia::WriteGarbage(path(QStringLiteral("noise.wav"))));
}

void DeviceFileTest::init()
{
    mm = std::make_unique<DeviceControl>(DeviceEngine::Hold::Released);
    capture.attach(*mm);
    capture.clear();
}

void DeviceFileTest::cleanup()
{
    mm.reset();
}

// Also used for files that must be refused, so a settled open is not yet a successful one; the
// tests tell the two apart by Mode(). A failed check here leaves only this helper, not the test.
void DeviceFileTest::open(const QString &type, const QString &name)
{
    mm->setDeviceType(type);
    mm->setFileName(path(name));
    mm->setCommand(QStringLiteral("Open"));
    QVERIFY(OpenWait::Settled(*mm));
}

// The lengths match what initTestCase wrote: 2500 and 2000 ms as given, and 6 steps of 500 ms for
// the MIDI file.
void DeviceFileTest::playsAMillisecondRangeAndStopsAtItsEnd_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("length");
    QTest::newRow("wav") << "WaveAudio"
                         << "tone.wav" << 2500;
    QTest::newRow("midi") << ""
                          << "tune.mid" << 3000;
    QTest::newRow("avi") << "AVIVideo"
                         << "clip.avi" << 2000;
}

// Checks a range in two ways: by the positions reported on the way and by the number of frames
// captured, so a position that advances without sound, or sound beyond the range, is noticed.
void DeviceFileTest::playsAMillisecondRangeAndStopsAtItsEnd()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(int, length);
    open(type, name);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    QCOMPARE(mm->Tracks(), 1);
    QCOMPARE(mm->TimeFormat(), int(MediaControl::FormatMilliseconds));
    mm->setTrack(7); // whatever the track, a file's length
    QVERIFY2(qAbs(mm->TrackLength() - length) <= 50, qPrintable(QString::number(mm->TrackLength())));

    mm->setFrom(400);
    mm->setTo(1200);
    mm->setCommand(QStringLiteral("Play"));
    // Read straight after Play: the position must stand at the start of the range at once, even
    // before sound flows.
    QCOMPARE(mm->Position(), 400);
    qint32 last = 400;
    QElapsedTimer clock;
    clock.start();
    // Positions may only rise and must stay within 1200. The qWait lets the event loop run,
    // without which the end of the range would not be handled. The time limit keeps a device that
    // does not stop from hanging the test, and the mode check after the loop tells that case from
    // a proper end.
    while (mm->Mode() != MediaControl::ModeStopped && clock.elapsed() < 10000) {
        const qint32 position = mm->Position();
        QVERIFY2(position >= last && position <= 1200, qPrintable(QString::number(position)));
        last = position;
        QTest::qWait(30);
    }
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    // Guards against a loop that ended at once: at least one position beyond the start must have
    // been seen.
    QVERIFY(last > 400);
    QCOMPARE(mm->Position(), 1200);
    // From 400 to 1200 is 800 ms, so between 740 and 860 ms of sound passes. Earlier sound would
    // spoil the sum, which is why init clears the capture.
    const qint64 playedMs = capture.frames() * 1000 / AudioCapture::SampleRate;
    QVERIFY2(qAbs(playedMs - 800) <= 60, qPrintable(QString::number(playedMs)));
    QVERIFY(capture.peak() > 500);

    // Play with no range goes on from where it stopped to the end.
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 10000);
    QCOMPARE(mm->Position(), mm->TrackLength());
}

void DeviceFileTest::pauseKeepsThePlaceAndPlayButtonResumes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("wav") << "WaveAudio"
                         << "tone.wav";
    QTest::newRow("midi") << ""
                          << "tune.mid";
}

// The place is checked at three moments: while paused, directly after the click on Play and during
// the play that follows.
void DeviceFileTest::pauseKeepsThePlaceAndPlayButtonResumes()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    open(type, name);
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    QTest::qWait(300);
    mm->setCommand(QStringLiteral("Pause"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModePaused));
    const qint32 paused = mm->Position();
    QVERIFY(paused > 0);
    const qint64 framesAtPause = capture.frames();
    QTest::qWait(300);
    QCOMPARE(mm->Position(), paused);
    // A little sound may still arrive after the pause, but less than a twentieth of a second,
    // against the 300 ms waited.
    QVERIFY(capture.frames() - framesAtPause < AudioCapture::SampleRate / 20);

    auto *play = mm->findChild<QAbstractButton *>(QStringLiteral("Play"));
    QVERIFY(play && play->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    QCOMPARE(mm->Position(), paused); // it goes on from where it stood
    // Played on from there, never from an earlier place.
    qint32 lowest = paused;
    // Called again at each poll of the QTRY macro, so it also gathers the lowest position seen.
    // Paused at 310, it succeeds only beyond 410 while playing; a single reading of 0 on the way
    // would lower the minimum to 0 and fail the comparison after the wait.
    const auto movedOn = [&] {
        const qint32 now = mm->Position();
        lowest = std::min(lowest, now);
        return mm->Mode() == MediaControl::ModePlaying && now > paused + 100;
    };
    QTRY_VERIFY_WITH_TIMEOUT(movedOn(), 10000);
    QCOMPARE(lowest, paused);
}

void DeviceFileTest::silentMutesTheSink()
{
    open(QString(), QStringLiteral("tune.mid"));
    mm->setSilent(true);
    mm->setCommand(QStringLiteral("Play"));
    // Half a second of frames must have come first, or a peak of 0 would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(capture.frames() > AudioCapture::SampleRate / 2, 10000);
    QCOMPARE(capture.peak(), 0);
    mm->setSilent(false);
    QTest::qWait(200); // what was already on its way to the sink
    // Drops the silent part, so that the frames awaited next and their peak belong to the time
    // after the sound was switched on.
    capture.clear();
    QTRY_VERIFY_WITH_TIMEOUT(capture.frames() > AudioCapture::SampleRate / 4, 10000);
    QVERIFY(capture.peak() > 500);
    QVERIFY(!mm->Silent());
}

// A disc has 75 frames a second, so one step in a WAV is 1000 / 75 = 13 ms after rounding down.
// The AVI moves by one of its own pictures, 40 ms at 25 a second.
void DeviceFileTest::prevNextStepAndBack_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("frame"); // ms one step moves
    QTest::newRow("wav: a disc frame") << "WaveAudio"
                                       << "tone.wav" << 13;
    QTest::newRow("avi: a video frame") << "AVIVideo"
                                        << "clip.avi" << 40;
}

void DeviceFileTest::prevNextStepAndBack()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(int, frame);
    open(type, name);
    mm->setCommand(QStringLiteral("Back")); // before the start: nothing
    QCOMPARE(mm->Position(), 0);
    mm->setCommand(QStringLiteral("Step"));
    QCOMPARE(mm->Position(), frame);
    // One step further and one back must end on the same value as the first step, so rounding may
    // not shift the place: for the WAV that is 13 again.
    mm->setCommand(QStringLiteral("Step"));
    mm->setCommand(QStringLiteral("Back"));
    QCOMPARE(mm->Position(), frame);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));

    // A file has a single track, so Next leads to its end and Prev to its start.
    mm->setCommand(QStringLiteral("Next"));
    QCOMPARE(mm->Position(), mm->TrackLength());
    mm->setCommand(QStringLiteral("Step")); // past the end: nothing
    QCOMPARE(mm->Position(), mm->TrackLength());
    mm->setCommand(QStringLiteral("Prev"));
    QCOMPARE(mm->Position(), 0);

    mm->setFrom(1000);
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    mm->setCommand(QStringLiteral("Step")); // not while playing
    QCOMPARE(mm->Mode(), int(MediaControl::ModePlaying));
    mm->setCommand(QStringLiteral("Prev")); // back to the start, still playing
    // Play began at 1000, so a position below 200 shows that Prev went back. The bound is not 0
    // because play may already have moved on, and the last check requires that it does.
    QVERIFY(mm->Position() < 200);
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(mm->Position() > 100, 10000);
}

// The type is a demand on the content, and an empty one accepts what the content turns out to be.
// The same tune.wav therefore opens without a type but is refused as WaveAudio, and rf64.dat opens
// as WaveAudio despite its name.
void DeviceFileTest::contentDecidesTheDevice_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("wav as any") << ""
                                << "tone.wav" << true;
    QTest::newRow("avi as any") << ""
                                << "clip.avi" << true;
    QTest::newRow("midi named .wav, as any") << ""
                                             << "tune.wav" << true;
    QTest::newRow("midi named .wav, as WaveAudio") << "WaveAudio"
                                                   << "tune.wav" << false;
    QTest::newRow("wav as AVIVideo") << "AVIVideo"
                                     << "tone.wav" << false;
    // The MIDI file itself is good and opens under an empty type elsewhere; here the type name
    // alone causes the refusal.
    QTest::newRow("unknown type") << "Sequencer"
                                  << "tune.mid" << false;
    QTest::newRow("rf64 not named .wav, as any") << ""
                                                 << "rf64.dat" << true;
    QTest::newRow("rf64 not named .wav, as WaveAudio") << "WaveAudio"
                                                       << "rf64.dat" << true;
    QTest::newRow("rf64 as AVIVideo") << "AVIVideo"
                                      << "rf64.wav" << false;
    QTest::newRow("video without sound as WaveAudio") << "WaveAudio"
                                                      << "mute.avi" << false;
    QTest::newRow("garbage named .wav") << "WaveAudio"
                                        << "noise.wav" << false;
}

void DeviceFileTest::contentDecidesTheDevice()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(bool, opens);
    open(type, name);
    // A refused file leaves the control as if nothing had been opened: mode not open and no
    // tracks.
    QCOMPARE(mm->Mode(), int(opens ? MediaControl::ModeStopped : MediaControl::ModeNotOpen));
    QCOMPARE(mm->Tracks(), opens ? 1 : 0);
    // The control does not replace the type with what it found, neither when it was empty nor when
    // the open failed.
    QCOMPARE(mm->DeviceType(), type); // reads back as set
}

// The heard column is false for the video without sound, which must still open, keep time and stop
// at the end of its range.
void DeviceFileTest::playsWhatPlaybinPlays_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("heard");
    QTest::newRow("rf64") << "WaveAudio"
                          << "rf64.wav" << true;
    QTest::newRow("extensible") << "WaveAudio"
                                << "extensible.wav" << true;
    QTest::newRow("float") << "WaveAudio"
                           << "float.wav" << true;
    QTest::newRow("8-bit") << "WaveAudio"
                           << "u8.wav" << true;
    QTest::newRow("mu-law") << ""
                            << "mulaw.wav" << true;
    QTest::newRow("midi in riff") << ""
                                  << "tune.rmi" << true;
    QTest::newRow("video without sound") << "AVIVideo"
                                         << "mute.avi" << false;
}

void DeviceFileTest::playsWhatPlaybinPlays()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(bool, heard);
    open(type, name);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    QVERIFY2(qAbs(mm->TrackLength() - 1000) <= 50, qPrintable(QString::number(mm->TrackLength())));
    mm->setFrom(200);
    mm->setTo(700);
    mm->setCommand(QStringLiteral("Play"));
    // Stopped is also the mode before Play, so the position of 700 is what proves that the range
    // ran to its end.
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 10000);
    QCOMPARE(mm->Position(), 700);
    // Compares in both directions: the rows with sound need a peak above 500, and the silent video
    // must not reach one.
    QCOMPARE(capture.peak() > 500, heard);
}

void DeviceFileTest::timeFormatIsMillisecondsOnly()
{
    open(QStringLiteral("WaveAudio"), QStringLiteral("tone.wav"));
    mm->setTimeFormat(MediaControl::FormatTmsf);
    QCOMPARE(mm->TimeFormat(), int(MediaControl::FormatMilliseconds));
    // A number that is neither of the two formats used here is ignored in the same way, and
    // milliseconds stay.
    mm->setTimeFormat(3);
    QCOMPARE(mm->TimeFormat(), int(MediaControl::FormatMilliseconds));
    // Out of range: the start past the end fails, the end clamps to it.
    mm->setFrom(5000);
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    QCOMPARE(mm->Position(), 0);
    mm->setFrom(2300);
    mm->setTo(99999);
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 10000);
    QCOMPARE(mm->Position(), 2500);
}

// The short range's end reaches the GUI thread only after the next range began.
void DeviceFileTest::aStaleEndNeverEndsANewerRange()
{
    QVERIFY(TestMedia::WriteWav(path(QStringLiteral("long.wav")), 9000));
    open(QStringLiteral("WaveAudio"), QStringLiteral("long.wav"));
    mm->setFrom(0);
    mm->setTo(20);
    mm->setCommand(QStringLiteral("Play"));
    // A plain sleep does not run the event loop, unlike qWait. The 20 ms range ends during these
    // 300 ms, but the news of it stays queued until the next range has begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the GUI thread busy
    capture.clear();
    mm->setFrom(5000);
    mm->setTo(8000);
    mm->setCommand(QStringLiteral("Play"));
    // This wait is the first to run the event loop, so the old end is delivered here. If it were
    // taken for the end of the new range, the mode would become stopped at once, far from 8000.
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 10000);
    QCOMPARE(mm->Position(), 8000);
    const qint64 playedMs = capture.frames() * 1000 / AudioCapture::SampleRate;
    // The range from 5000 to 8000 holds 3000 ms of sound, with 100 ms of tolerance. There is no
    // upper limit; the check is only that the range was not cut short.
    QVERIFY2(playedMs > 2900, qPrintable(QString::number(playedMs)));
}

// Creates the application object first, which the control needs for its buttons, and then runs the
// slots.
QTEST_MAIN(DeviceFileTest)
#include "tst_devicefile.moc"
