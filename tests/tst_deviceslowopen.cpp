// A disc that takes its time to open and reads slowly: "Open" returns at once
// and the verbs given meanwhile are carried out once the disc is ready. How
// long the GUI thread may stall meanwhile is bench_slowdisc's to print.
#include "AudioCapture.h"
#include "SlowMedium.h"
#include "TestMedia.h"
#include "platform/Numbers.h"
#include "platform/device/CdDevice.h"
#include "platform/device/DeviceControl.h"
#include "platform/disc/DiscFactory.h"
#include "platform/disc/DiscTime.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class DeviceSlowOpenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cellClickOnADiscStillBeingReadPlaysThatTrackToItsEnd();
    void knownDiscRestsWithoutADeviceUntilAVerbNeedsOne();
    void verbsWhilePlayingTakeEffect_data();
    void verbsWhilePlayingTakeEffect();
    void stopForgetsTheKeptVerbsAndCloseCancels_data();
    void stopForgetsTheKeptVerbsAndCloseCancels();
    void heldMediaAreTouchedOnlyOnceReleased();

private:
    void openDisc();
    // As a click on cell n: the range from what TrackLength says right after "Open", then Play.
    void clickCell(int n);
    void waitReady();

    QTemporaryDir folder;
    AudioCapture capture;
    std::unique_ptr<DeviceControl> mm;
};

void DeviceSlowOpenTest::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(TestMedia::WriteStandardSet(folder.path()));
    qputenv("VANTREL_CD_DEVICE", folder.filePath(QStringLiteral("disc5.cue")).toLocal8Bit());
}

void DeviceSlowOpenTest::init()
{
    mm = std::make_unique<DeviceControl>(DeviceEngine::Hold::Released);
    capture.attach(*mm);
    capture.clear();
    // A drive that spins up for 600 ms before its table of contents, then reads slowly.
    mm->setDiscOpener([](const QString &place) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return std::make_unique<SlowMedium>(DiscFactory::open(place), 300, 100);
    });
}

void DeviceSlowOpenTest::cleanup()
{
    mm.reset();
}

void DeviceSlowOpenTest::openDisc()
{
    mm->setFileName(QString());
    mm->setDeviceType(QStringLiteral("CDAudio"));
    mm->setTimeFormat(MediaControl::FormatTmsf);
    mm->setCommand(QStringLiteral("Open"));
}

void DeviceSlowOpenTest::clickCell(int n)
{
    mm->setCommand(QStringLiteral("Stop"));
    openDisc();
    mm->setFrom(n);
    mm->setTrack(n);
    mm->setTo(Numbers::TrackEnd(n, mm->TrackLength()));
    mm->setCommand(QStringLiteral("Play"));
}

void DeviceSlowOpenTest::waitReady()
{
    QVERIFY2(QTest::qWaitFor([this] { return mm->Mode() != MediaControl::ModeSeeking; }, 20000),
             "the disc never became ready");
}

// The range worked out while the disc is still read reaches the end of the
// track: the device plays track 2, all of it, and stops at its end.
void DeviceSlowOpenTest::cellClickOnADiscStillBeingReadPlaysThatTrackToItsEnd()
{
    const QString shortDisc =
        TestMedia::WriteDiscImage(folder.path(), QStringLiteral("short"), TestMedia::AudioTracks({1, 1, 1}));
    mm->InsertDisc(shortDisc);
    mm->setCommand(QStringLiteral("Stop"));
    openDisc();
    QCOMPARE(mm->Mode(), int(MediaControl::ModeSeeking));
    mm->setTrack(2);
    QCOMPARE(mm->TrackLength(), CdDevice::UnknownLength);
    mm->setFrom(2);
    mm->setTo(Numbers::TrackEnd(2, mm->TrackLength()));
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(Numbers::ByteOf(mm->Position(), 0), 2);

    QTRY_VERIFY_WITH_TIMEOUT(capture.frames() > 0, 20000); // sound, not Mode: a slow poll may miss a second of play
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 20000);
    QCOMPARE(mm->Position(), Numbers::PackTmsf(2, 0, 1, 10));
    QCOMPARE(capture.frames(), qint64(85 * DiscTime::SamplesPerSector));
    QVERIFY(capture.samples() == TestMedia::TrackSamples(2, 85));
}

// Once the disc has been read, "Open" of it answers within the same handler
// from what was read, stopped at its first track, and makes no device (no
// pipeline, no sink) until a verb needs one: a cell click then plays its track.
void DeviceSlowOpenTest::knownDiscRestsWithoutADeviceUntilAVerbNeedsOne()
{
    int sinks = 0;
    mm->setSinkFactories([this, &sinks] { return ++sinks, capture.newSink(); }, nullptr);
    const QString shortDisc =
        TestMedia::WriteDiscImage(folder.path(), QStringLiteral("short"), TestMedia::AudioTracks({1, 1, 1}));
    mm->InsertDisc(shortDisc);
    QSignalSpy read(mm.get(), &MediaControl::DiscChanged);
    QVERIFY2(read.wait(20000), "the disc was never read");
    const auto medium = DiscFactory::open(shortDisc);
    QVERIFY(medium);

    openDisc();
    QCOMPARE(mm->Mode(), int(MediaControl::ModeStopped));
    QCOMPARE(mm->Tracks(), 3);
    QCOMPARE(mm->Position(), Numbers::PackTmsf(1, 0, 0, 0));
    mm->setTrack(2);
    QCOMPARE(mm->TrackLength(), CdDevice::lengthOf(medium->toc(), 2, MediaControl::FormatTmsf));
    QCOMPARE(sinks, 0);

    clickCell(2);
    QTRY_VERIFY_WITH_TIMEOUT(capture.frames() > 0, 20000); // sound, not Mode: a slow poll may miss a second of play
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModeStopped), 20000);
    QCOMPARE(sinks, 1);
    QCOMPARE(mm->Position(), Numbers::PackTmsf(2, 0, 1, 10));
    QVERIFY(capture.samples() == TestMedia::TrackSamples(2, 85));
}

void DeviceSlowOpenTest::verbsWhilePlayingTakeEffect_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("mode");
    QTest::newRow("cell click") << "Play" << int(MediaControl::ModePlaying);
    QTest::newRow("Pause") << "Pause" << int(MediaControl::ModePaused);
    QTest::newRow("Stop") << "Stop" << int(MediaControl::ModeStopped);
}

void DeviceSlowOpenTest::verbsWhilePlayingTakeEffect()
{
    QFETCH(QString, verb);
    QFETCH(int, mode);
    openDisc();
    mm->setCommand(QStringLiteral("Play"));
    waitReady();
    QTRY_VERIFY_WITH_TIMEOUT(capture.peak() > 1000, 10000);

    capture.clear();
    if (verb == u"Play")
        clickCell(3);
    else
        mm->setCommand(verb);
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), mode, 10000);
    if (verb == u"Play")
        QTRY_VERIFY_WITH_TIMEOUT(capture.peak() > 1000, 10000);
}

void DeviceSlowOpenTest::stopForgetsTheKeptVerbsAndCloseCancels_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("mode");
    QTest::newRow("Stop") << "Stop" << int(MediaControl::ModeStopped);
    QTest::newRow("Close") << "Close" << int(MediaControl::ModeNotOpen);
}

void DeviceSlowOpenTest::stopForgetsTheKeptVerbsAndCloseCancels()
{
    QFETCH(QString, verb);
    QFETCH(int, mode);
    openDisc();
    mm->setCommand(QStringLiteral("Play"));
    mm->setCommand(verb);
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), mode, 20000);
    QTest::qWait(1200); // an open under way ends unseen
    QCOMPARE(mm->Mode(), mode);
    QCOMPARE(capture.frames(), 0);
}

// The start-up holds the media until the panel is up: the first reading of the
// disc, an "Open" and a "Play" asked meanwhile touch no medium, and are done on release.
void DeviceSlowOpenTest::heldMediaAreTouchedOnlyOnceReleased()
{
    mm = std::make_unique<DeviceControl>(DeviceEngine::Hold::Held);
    capture.attach(*mm);
    QSignalSpy discReadings(mm.get(), &MediaControl::DiscChanged);
    auto opens = std::make_shared<std::atomic<int>>(0);
    mm->setDiscOpener([opens](const QString &place) {
        ++*opens;
        return DiscFactory::open(place);
    });
    openDisc();
    mm->setFrom(2);
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeSeeking));
    QTest::qWait(300);
    QCOMPARE(opens->load(), 0);
    QCOMPARE(discReadings.count(), 0);

    mm->releaseMedia();
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 20000);
    QCOMPARE(mm->Tracks(), 5);
    QCOMPARE(Numbers::ByteOf(mm->Position(), 0), 2);
    QVERIFY(opens->load() >= 1);
    QVERIFY(discReadings.count() >= 1);
}

QTEST_MAIN(DeviceSlowOpenTest)
#include "tst_deviceslowopen.moc"
