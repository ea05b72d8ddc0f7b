// Closing a device gives back what opening it took: its pipeline, and so the
// sinks made for it, are really freed, also when the worker frees it.
#include "SinkCount.h"
#include "TestMedia.h"
#include "platform/device/DeviceControl.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

GstElement *FakeSink()
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    // With sync on, the sink takes buffers at the pace of the clock. Without it a short file could
    // run to its end before ModePlaying is seen.
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

} // namespace

class DeviceReleaseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closedOrReplacedDeviceIsFreed_data();
    void closedOrReplacedDeviceIsFreed();

private:
    void open(DeviceControl &mm, const QString &type, const QString &file);

    QTemporaryDir folder;
};

void DeviceReleaseTest::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(TestMedia::WriteStandardSet(folder.path()));
    qputenv("VANTREL_CD_DEVICE", folder.filePath(QStringLiteral("disc5.cue")).toLocal8Bit());
}

void DeviceReleaseTest::open(DeviceControl &mm, const QString &type, const QString &file)
{
    mm.setDeviceType(type);
    mm.setFileName(file.isEmpty() ? QString() : folder.filePath(file));
    mm.setCommand(QStringLiteral("Open"));
    // An open still under way shows ModeSeeking and a failed one ModeNotOpen, so leaving both
    // means that the device is there.
    QTRY_VERIFY_WITH_TIMEOUT(mm.Mode() != MediaControl::ModeNotOpen && mm.Mode() != MediaControl::ModeSeeking, 10000);
}

void DeviceReleaseTest::closedOrReplacedDeviceIsFreed_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");
    QTest::newRow("disc") << "CDAudio"
                          << "";
    QTest::newRow("wav") << "WaveAudio"
                         << "tone.wav";
    QTest::newRow("midi") << ""
                          << "tune.mid";
    QTest::newRow("avi") << "AVIVideo"
                         << "clip.avi";
}

void DeviceReleaseTest::closedOrReplacedDeviceIsFreed()
{
    QFETCH(QString, type);
    QFETCH(QString, file);
    // Declared before the control, so destroyed after it: the factories refer to the counter for
    // as long as the control lives.
    SinkCount sinks;
    DeviceControl mm(DeviceEngine::Hold::Released);
    mm.setSinkFactories([&] { return sinks.count(FakeSink()); }, [&] { return sinks.count(FakeSink()); });
    // Played and stopped, a device keeps its sink for the next play; each ending lets it go.
    QList<const char *> endings{"Close", "another source"};
    // Eject is a verb for discs, so the other types are tried with two endings and the disc with
    // three.
    if (type == u"CDAudio")
        endings.append("Eject");
    for (const char *ending : endings) {
        open(mm, type, file);
        mm.setCommand(QStringLiteral("Play"));
        QTRY_COMPARE_WITH_TIMEOUT(mm.Mode(), int(MediaControl::ModePlaying), 10000);
        QTest::qWait(200);
        mm.setCommand(QStringLiteral("Stop"));
        QTest::qWait(200);
        // Taken before the ending, so sinks made for the replacing source are not expected to be
        // freed. Both counts run on through the rounds, so leftovers of an earlier round would
        // show here too.
        const int made = sinks.made();
        // The stopped device must still hold a sink, or the check after the ending would prove
        // nothing.
        QVERIFY(made > sinks.freed());
        if (qstrcmp(ending, "another source") != 0) {
            mm.setCommand(QString::fromLatin1(ending));
        } else {
            // The replacement has to differ from the source under test: the wave file gives way to
            // the MIDI file, the others to the wave file.
            const bool wave = type == u"WaveAudio";
            open(mm, wave ? QString() : QStringLiteral("WaveAudio"),
                 wave ? QStringLiteral("tune.mid") : QStringLiteral("tone.wav"));
        }
        // Polled, as the worker may free the pipeline some time after the verb has returned.
        QTRY_VERIFY2_WITH_TIMEOUT(
            sinks.freed() == made,
            qPrintable(
                QStringLiteral("%1 sinks of %2 never freed after %3").arg(made - sinks.freed()).arg(made).arg(ending)),
            10000);
    }
}

QTEST_MAIN(DeviceReleaseTest)
#include "tst_devicerelease.moc"
