// Files that the sound server cannot take, opened, muted and closed in quick
// succession beside good ones, through the real audio sink into a private
// PulseAudio server: the devices' pipelines start and end overlapping, and
// the process must survive them all.
#include "TestMedia.h"
#include "platform/device/DeviceControl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>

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
    void cleanupTestCase();
    void unplayableAndGoodFilesOpenMuteAndCloseInARow();

private:
    QTemporaryDir folder;
    QProcess server;
};

void DeviceStressTest::initTestCase()
{
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulseaudio.isEmpty())
        QSKIP("pulseaudio is not installed: there is no sound server to play into");
    QVERIFY(folder.isValid());
    QVERIFY(WriteUnplayableWave(folder.filePath(QStringLiteral("unplayable.wav"))));
    QVERIFY(TestMedia::WriteWav(folder.filePath(QStringLiteral("one.wav")), 400));
    QVERIFY(TestMedia::WriteWav(folder.filePath(QStringLiteral("two.wav")), 400, 880.0));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("run")));
    const QString runtime = folder.filePath(QStringLiteral("run"));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = runtime + QStringLiteral("/native");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime);
    environment.insert(QStringLiteral("HOME"), folder.path());
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(pulseaudio,
                 {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                  QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                  QStringLiteral("--log-level=error"), QStringLiteral("--load=module-null-sink"),
                  QStringLiteral("--load=module-native-protocol-unix socket=") + socket});
    QVERIFY2(server.waitForStarted(10000), "pulseaudio did not start");
    QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(socket) || server.state() != QProcess::Running; }, 10000),
             "pulseaudio made no socket within ten seconds");
    QVERIFY2(server.state() == QProcess::Running, "pulseaudio ended at its start");
    // Before GStreamer loads: every pulsesink of this process plays into the private server.
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    qputenv("PULSE_RUNTIME_PATH", runtime.toLocal8Bit());
}

void DeviceStressTest::cleanupTestCase()
{
    if (server.state() != QProcess::NotRunning) {
        server.kill();
        server.waitForFinished(5000);
    }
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

QTEST_MAIN(DeviceStressTest)
#include "tst_devicestress.moc"
