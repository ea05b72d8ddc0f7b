// Devices through the real audio sink into a private PulseAudio server. Files
// that the sound server cannot take, opened, muted and closed in quick
// succession beside good ones: the devices' pipelines start and end
// overlapping, and the process must survive them all. And a disc, played,
// stopped, paused and moved on many times over one sound-server stream: each
// verb must be heard at once, as the sound server plays it.
#include "OpenWait.h"
#include "PrivateSoundServer.h"
#include "SinkMonitor.h"
#include "TestMedia.h"
#include "platform/Numbers.h"
#include "platform/device/DeviceControl.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <functional>

namespace {

// An RF64 WAVE of silence that no sink here can negotiate: 3 channels of 24-bit samples at 8 kHz.
bool WriteUnplayableWave(const QString &path)
{
    constexpr quint16 Channels = 3, Bits = 24;
    constexpr quint32 Rate = 8000, Frames = Rate / 2;
    const QByteArray samples(int(Frames * Channels * Bits / 8), '\0');
    QByteArray wave;
    const auto u16 = [&wave](quint16 v) {
        v = qToLittleEndian(v);
        wave.append(reinterpret_cast<const char *>(&v), 2);
    };
    const auto u32 = [&wave](quint32 v) {
        v = qToLittleEndian(v);
        wave.append(reinterpret_cast<const char *>(&v), 4);
    };
    const auto u64 = [&wave](quint64 v) {
        v = qToLittleEndian(v);
        wave.append(reinterpret_cast<const char *>(&v), 8);
    };
    wave.append("RF64");
    u32(0xFFFFFFFF);
    wave.append("WAVEds64");
    u32(28);
    u64(0); // the RIFF size, unused by readers
    u64(quint64(samples.size()));
    u64(Frames);
    u32(0);
    wave.append("fmt ");
    u32(16);
    u16(1);
    u16(Channels);
    u32(Rate);
    u32(Rate * Channels * Bits / 8);
    u16(Channels * Bits / 8);
    u16(Bits);
    wave.append("data");
    u32(0xFFFFFFFF);
    wave.append(samples);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wave) == wave.size();
}

} // namespace

class DeviceStressTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unplayableAndGoodFilesOpenMuteAndCloseInARow();
    void everyVerbOnAPlayedDiscSoundsAtOnce();

private:
    QTemporaryDir folder;
    PrivateSoundServer server;
};

void DeviceStressTest::initTestCase()
{
    if (!PrivateSoundServer::installed())
        QSKIP("pulseaudio is not installed: there is no sound server to play into");
    QVERIFY(folder.isValid());
    QVERIFY(WriteUnplayableWave(folder.filePath(QStringLiteral("unplayable.wav"))));
    QVERIFY(TestMedia::WriteWav(folder.filePath(QStringLiteral("one.wav")), 400));
    QVERIFY(TestMedia::WriteWav(folder.filePath(QStringLiteral("two.wav")), 400, 880.0));
    const QString why = server.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void DeviceStressTest::unplayableAndGoodFilesOpenMuteAndCloseInARow()
{
    std::atomic<int> pulseSinks = 0;
    DeviceControl mm(DeviceEngine::Hold::Released);
    // The real sink, only watched: what autoaudiosink picks must be pulsesink.
    mm.setSinkFactories(
        [&pulseSinks] {
            GstElement *sink = gst_element_factory_make("autoaudiosink", nullptr);
            if (sink)
                g_signal_connect(sink, "element-added", G_CALLBACK(+[](GstBin *, GstElement *child, gpointer count) {
                                     GstElementFactory *factory = gst_element_get_factory(child);
                                     if (factory && g_str_equal(GST_OBJECT_NAME(factory), "pulsesink"))
                                         ++*static_cast<std::atomic<int> *>(count);
                                 }),
                                 &pulseSinks);
            return sink;
        },
        {});
    const QStringList files{QStringLiteral("unplayable.wav"), QStringLiteral("one.wav"),
                            QStringLiteral("unplayable.wav"), QStringLiteral("two.wav")};
    constexpr int Rounds = 100;
    for (int round = 0; round < Rounds; ++round) {
        mm.setDeviceType(QString());
        mm.setFileName(folder.filePath(files[round % files.size()]));
        mm.setCommand(QStringLiteral("Open"));
        // Every other open is let finish, so its pipeline's teardown overlaps the next
        // one's start; the others are given up after short pauses of varying length.
        if (round % 2 == 1)
            QVERIFY2(QTest::qWaitFor([&mm] { return mm.Mode() != MediaControl::ModeSeeking; }, 20000),
                     qPrintable(QStringLiteral("round %1: an open never settled").arg(round)));
        else
            QTest::qWait(round % 7);
        mm.setSilent(round % 2 == 0);
        if (round % 3 == 0)
            mm.setCommand(QStringLiteral("Play"));
        mm.setSilent(round % 2 != 0);
        if (round % 5 == 4)
            mm.setCommand(QStringLiteral("Close"));
    }
    mm.setCommand(QStringLiteral("Close"));
    QElapsedTimer shutting;
    shutting.start();
    // The last teardowns may still run on their own threads: allow for them.
    const bool ended = mm.shutDown(80000);
    qInfo("shutDown took %lld ms", qint64(shutting.elapsed()));
    QVERIFY2(ended,
             qPrintable(QStringLiteral("the worker or a teardown was still under way when shutDown gave up after %1 ms")
                            .arg(shutting.elapsed())));
    QVERIFY2(pulseSinks > 0, "autoaudiosink never made a pulsesink: the private server was not used");
}

// The sound server's own clock once leapt hours ahead after a flushing seek on a stream kept
// through pauses, and every later sample of that stream was dropped as late: the device went on
// "playing" silence. It came one verb in some dozens, after streams of varied lengths, so the
// verbs go round many times with a varied while between them.
void DeviceStressTest::everyVerbOnAPlayedDiscSoundsAtOnce()
{
    const QString disc =
        TestMedia::WriteDiscImage(folder.path(), QStringLiteral("tones"), TestMedia::AudioTracks({30, 30, 30}));
    QVERIFY(!disc.isEmpty());
    SinkMonitor monitor;
    const QString why = monitor.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    DeviceControl mm(DeviceEngine::Hold::Released);
    mm.setSinkFactories([] { return gst_element_factory_make("autoaudiosink", nullptr); }, {});
    mm.InsertDisc(disc);
    mm.setDeviceType(QStringLiteral("CDAudio"));
    mm.setTimeFormat(MediaControl::FormatTmsf);
    QVERIFY(OpenWait::OpenDiscDevice(mm));

    const auto command = [&mm](const char *verb) { mm.setCommand(QString::fromLatin1(verb)); };
    const auto playFrom = [&mm](int track) {
        mm.setFrom(Numbers::PackTmsf(track, 0, 0, 0));
        mm.setCommand(QStringLiteral("Play"));
    };
    struct Step {
        const char *name;
        std::function<void()> verb;
        int track; // whose tone it brings; 0: silence
    };
    const QList<Step> steps{
        {"a cell from stop", [&] { playFrom(1); }, 1},
        {"Stop", [&] { command("Stop"); }, 0},
        {"Play after Stop", [&] { command("Play"); }, 1},
        {"Pause", [&] { command("Pause"); }, 0},
        {"Play after Pause", [&] { command("Play"); }, 1},
        {"Next while playing", [&] { command("Next"); }, 2},
        {"a cell while playing",
         [&] {
             command("Stop");
             playFrom(3);
         },
         3},
        {"Stop after a cell", [&] { command("Stop"); }, 0},
    };
    constexpr int Rounds = 16;
    int played = 0;
    for (int round = 1; round <= Rounds; ++round) {
        for (const Step &step : steps) {
            step.verb();
            const double pitch = step.track ? TestMedia::TrackFrequency(step.track) : 0;
            const bool done =
                QTest::qWaitFor([&] { return step.track ? monitor.hears(pitch) : monitor.pitch() == 0; }, 5000);
            QVERIFY2(done, qPrintable(QStringLiteral("round %1, %2: %3 Hz expected within 5 s; the sink plays %4 Hz")
                                          .arg(round)
                                          .arg(QLatin1String(step.name))
                                          .arg(pitch)
                                          .arg(monitor.pitch())));
            if (step.track)
                QTest::qWait(++played * 283 % 900);
        }
    }
}

QTEST_MAIN(DeviceStressTest)
#include "tst_devicestress.moc"
