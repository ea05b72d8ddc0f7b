// A disc that takes its time to open and reads slowly: the GUI thread goes on
// through open, play, cell clicks, pause, stop and eject; Play waits for the
// disc, Stop and Close cancel the open.
#include "AudioCapture.h"
#include "SlowMedium.h"
#include "StallMeter.h"
#include "TestMedia.h"
#include "platform/disc/DiscFactory.h"
#include "platform/Numbers.h"
#include "platform/device/DeviceControl.h"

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
    void openThenPlayPlaysOnceReady();
    void verbsWhilePlayingNeverStall_data();
    void verbsWhilePlayingNeverStall();
    void stopOrCloseWhileOpeningCancels_data();
    void stopOrCloseWhileOpeningCancels();
    void heldMediaAreTouchedOnlyOnceReleased();

private:
    void openDisc();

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
    mm = std::make_unique<DeviceControl>();
    capture.attach(*mm);
    capture.clear();
    // A drive that spins up for 600 ms before its table of contents, then reads slowly.
    mm->setDiscOpener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return std::make_unique<SlowMedium>(DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE")), 300, 100);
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

void DeviceSlowOpenTest::openThenPlayPlaysOnceReady()
{
    StallMeter meter;
    QSignalSpy opened(mm.get(), &MediaControl::Opened);

    openDisc();
    QCOMPARE(mm->Mode(), int(MediaControl::ModeSeeking));
    QCOMPARE(mm->Tracks(), 0);
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
    QCOMPARE(mm->Tracks(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(capture.peak() > 1000, 10000);
    mm->setCommand(QStringLiteral("Eject"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeOpen));
    QTest::qWait(300);
    QVERIFY2(meter.longestGap() < 50, qPrintable(QStringLiteral("GUI thread stalled %1 ms").arg(meter.longestGap())));
}

void DeviceSlowOpenTest::verbsWhilePlayingNeverStall_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("mode");
    QTest::newRow("cell click") << "Play" << int(MediaControl::ModePlaying);
    QTest::newRow("Pause") << "Pause" << int(MediaControl::ModePaused);
    QTest::newRow("Stop") << "Stop" << int(MediaControl::ModeStopped);
}

void DeviceSlowOpenTest::verbsWhilePlayingNeverStall()
{
    QFETCH(QString, verb);
    QFETCH(int, mode);
    QSignalSpy opened(mm.get(), &MediaControl::Opened);
    openDisc();
    mm->setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(capture.peak() > 1000, 10000);

    StallMeter meter;
    if (verb == u"Play") {
        // As a click on track 3's cell: Open (the media check), then its range.
        mm->setCommand(QStringLiteral("Open"));
        mm->setTrack(3);
        mm->setFrom(3);
        mm->setTo(Numbers::TrackEnd(3, mm->TrackLength()));
    }
    capture.clear();
    mm->setCommand(verb);
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), mode, 10000);
    if (verb == u"Play")
        QTRY_VERIFY_WITH_TIMEOUT(capture.peak() > 1000, 10000);
    QTest::qWait(300);
    QVERIFY2(meter.longestGap() < 50, qPrintable(QStringLiteral("GUI thread stalled %1 ms").arg(meter.longestGap())));
}

void DeviceSlowOpenTest::stopOrCloseWhileOpeningCancels_data()
{
    QTest::addColumn<QString>("verb");
    QTest::newRow("Stop") << "Stop";
    QTest::newRow("Close") << "Close";
}

void DeviceSlowOpenTest::stopOrCloseWhileOpeningCancels()
{
    QFETCH(QString, verb);
    QSignalSpy opened(mm.get(), &MediaControl::Opened);
    openDisc();
    mm->setCommand(QStringLiteral("Play"));
    mm->setCommand(verb);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeNotOpen));
    QTest::qWait(1200); // the open under way ends unseen
    QCOMPARE(opened.size(), 0);
    QCOMPARE(mm->Mode(), int(MediaControl::ModeNotOpen));
    QCOMPARE(capture.frames(), 0);
}


// The start-up holds the media until the panel is up: an "Open" and a "Play"
// asked meanwhile return at once, touch no medium, and are done on release.
void DeviceSlowOpenTest::heldMediaAreTouchedOnlyOnceReleased()
{
    auto opens = std::make_shared<std::atomic<int>>(0);
    mm->setDiscOpener([opens] {
        ++*opens;
        return DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE"));
    });
    QSignalSpy opened(mm.get(), &MediaControl::Opened);
    mm->holdMedia(true);
    openDisc();
    mm->setFrom(2);
    mm->setCommand(QStringLiteral("Play"));
    QCOMPARE(mm->Mode(), int(MediaControl::ModeSeeking));
    QCOMPARE(mm->Tracks(), 0);
    QTest::qWait(300);
    QCOMPARE(opens->load(), 0);
    QCOMPARE(opened.count(), 0);

    mm->holdMedia(false);
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 20000);
    QCOMPARE(opens->load(), 1);
    QCOMPARE(mm->Tracks(), 5);
    QTRY_COMPARE_WITH_TIMEOUT(mm->Mode(), int(MediaControl::ModePlaying), 20000);
    QCOMPARE(Numbers::ByteOf(mm->Position(), 0), 2);
}

QTEST_MAIN(DeviceSlowOpenTest)
#include "tst_deviceslowopen.moc"
