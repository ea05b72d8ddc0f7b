// Memory over source switches: rounds of DISC, WAV, DISC, MIDI, AVI, each
// opened through the device control and played a moment, into fakesinks so
// that no sound card is needed. Prints the resident size after rounds 1, 10,
// 50 and 100; the growth past round 1 is what closing a device failed to give back.
#include "TestMedia.h"
#include "panel/ProcessSetup.h"
#include "platform/device/DeviceControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

#include <cstdio>

namespace {

constexpr int Rounds = 100;
constexpr int PlayMs = 100;

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

GstElement *fakeSink()
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// Opens the medium as the panel's source buttons do, plays it briefly; false when it did not open.
bool switchTo(DeviceControl &mm, const QString &type, const QString &path)
{
    if (type == u"CDAudio") {
        mm.setDeviceType(type);
        mm.setTimeFormat(MediaControl::FormatTmsf);
    } else {
        mm.setDeviceType(type);
        mm.setFileName(path);
    }
    mm.setCommand(QStringLiteral("Open"));
    if (!QTest::qWaitFor(
            [&] { return mm.Mode() != MediaControl::ModeNotOpen && mm.Mode() != MediaControl::ModeSeeking; }, 10000))
        return false;
    mm.setCommand(QStringLiteral("Play"));
    QTest::qWait(PlayMs);
    return mm.Mode() != MediaControl::ModeNotOpen;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProcessSetup::Apply();
    // Made first, as the panel makes it before anything plays.
    DeviceControl mm(DeviceEngine::Hold::Released);
    mm.setSinkFactories(fakeSink, fakeSink);
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString wav = dir.filePath(QStringLiteral("tone.wav")), midi = dir.filePath(QStringLiteral("tune.mid")),
                  avi = dir.filePath(QStringLiteral("clip.avi"));
    const QString cue =
        TestMedia::WriteDiscImage(folder.path(), QStringLiteral("disc"), TestMedia::AudioTracks({2, 2}));
    if (cue.isEmpty() || !TestMedia::WriteWav(wav, 2000) || !TestMedia::WriteMidi(midi, 4)
        || !TestMedia::WriteAvi(avi, 2000)) {
        std::fprintf(stderr, "cannot write the media\n");
        return 1;
    }
    qputenv("VANTREL_CD_DEVICE", cue.toLocal8Bit());
    const QList<std::pair<QString, QString>> round{{QStringLiteral("CDAudio"), QString()},
                                                   {QStringLiteral("WaveAudio"), wav},
                                                   {QStringLiteral("CDAudio"), QString()},
                                                   {QString(), midi},
                                                   {QStringLiteral("AVIVideo"), avi}};
    std::printf("resident MB before the first open: %.1f\n", residentKb() / 1024.0);
    for (int n = 1; n <= Rounds; ++n) {
        for (const auto &[type, path] : round) {
            if (!switchTo(mm, type, path)) {
                std::fprintf(stderr, "round %d: %s did not open\n", n, qPrintable(type));
                return 1;
            }
        }
        if (n == 1 || n == 10 || n == 50 || n == Rounds) {
            // Let the worker free the last device first.
            QTest::qWait(200);
            std::printf("resident MB after round %3d: %.1f\n", n, residentKb() / 1024.0);
            std::fflush(stdout);
        }
    }
    mm.setCommand(QStringLiteral("Close"));
    return 0;
}
