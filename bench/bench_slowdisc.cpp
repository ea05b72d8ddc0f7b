// First audio from a disc medium that reads like a slow drive (SlowMedium,
// 300 ms a read): from "Play" of a track to the first buffer at the sink,
// for a drive that must spin up first (2 s) and for one already turning, and
// for a jump to another track while playing (a cell click). Medians of five.
// Then, through the device control with a drive spinning up for 2 s before its
// table of contents: the longest GUI-thread stall in each step. Last, for bad
// stretches of several lengths whose failing reads take 500 ms each: from the
// sound reaching the stretch to music again after it.
#include "AudioCapture.h"
#include "SlowMedium.h"
#include "StallMeter.h"
#include "TestMedia.h"
#include "panel/ProcessSetup.h"
#include "platform/Numbers.h"
#include "platform/device/CdDevice.h"
#include "platform/device/DeviceControl.h"
#include "platform/disc/DiscFactory.h"
#include "platform/disc/DiscTime.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr int ReadMs = 300;
constexpr int SpinUpMs = 2000;
constexpr int FailMs = 500;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 startOf(const CdDevice &device, int track)
{
    return *device.timeOf(track, MediaControl::FormatTmsf);
}

// Milliseconds from `play` to the first buffer at the sink; -1 when none came in 10 s.
double firstAudioMs(AudioCapture &capture, const std::function<void()> &play)
{
    capture.clear();
    const qint64 start = g_get_monotonic_time();
    play();
    if (!QTest::qWaitFor([&] { return capture.firstBufferTime() != 0; }, 10000))
        return -1;
    return double(capture.firstBufferTime() - start) / 1000;
}

// Each step runs until its effect is seen and 300 ms more.
void printStalls(AudioCapture &capture)
{
    DeviceControl mm(DeviceEngine::Hold::Released);
    capture.attach(mm);
    mm.setDiscOpener([](const QString &place) {
        std::this_thread::sleep_for(std::chrono::milliseconds(SpinUpMs));
        return std::make_unique<SlowMedium>(DiscFactory::open(place), 0, ReadMs);
    });
    mm.setDeviceType(QStringLiteral("CDAudio"));
    mm.setTimeFormat(MediaControl::FormatTmsf);
    StallMeter meter;
    const auto step = [&](const char *name, const std::function<void()> &verbs, const std::function<bool()> &done) {
        meter.restart();
        capture.clear();
        verbs();
        const bool seen = QTest::qWaitFor(done, 10000);
        QTest::qWait(300);
        std::printf("  %-28s %3lld ms%s\n", name, static_cast<long long>(meter.longestGap()),
                    seen ? "" : " (never done)");
    };
    const auto heard = [&] { return capture.peak() > 1000; };
    const auto mode = [&](int m) { return [&mm, m] { return mm.Mode() == m; }; };
    std::printf("longest GUI-thread stall, %d ms spin-up, %d ms a read:\n", SpinUpMs, ReadMs);
    step(
        "open", [&] { mm.setCommand(QStringLiteral("Open")); }, [&] { return mm.Tracks() > 0; });
    step(
        "play", [&] { mm.setCommand(QStringLiteral("Play")); }, heard);
    step(
        "cell click (another track)",
        [&] {
            mm.setCommand(QStringLiteral("Open"));
            mm.setTrack(3);
            mm.setFrom(3);
            mm.setTo(Numbers::TrackEnd(3, mm.TrackLength()));
            mm.setCommand(QStringLiteral("Play"));
        },
        heard);
    step(
        "pause", [&] { mm.setCommand(QStringLiteral("Pause")); }, mode(MediaControl::ModePaused));
    step(
        "stop", [&] { mm.setCommand(QStringLiteral("Stop")); }, mode(MediaControl::ModeStopped));
    step(
        "eject", [&] { mm.setCommand(QStringLiteral("Eject")); }, mode(MediaControl::ModeOpen));
}

// Milliseconds from the sound reaching a bad stretch `badMs` long, a second
// into track 2, to music after it at the sink; -1 when none came in 20 s.
double resumeMs(AudioCapture &capture, int badMs)
{
    const int first = DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE"))->toc().tracks[1].firstSector
                      + DiscTime::FramesPerSecond;
    const int end = first + badMs * DiscTime::FramesPerSecond / 1000;
    auto device =
        CdDevice::open(std::make_unique<SlowMedium>(DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE")), 0, 20,
                                                    QList<SlowMedium::Sectors>{{first, end}}, FailMs),
                       capture.factory());
    if (!device)
        return -1;
    capture.clear();
    device->play(startOf(*device, 2), {});
    const qint64 after = qint64(end - first + DiscTime::FramesPerSecond) * DiscTime::SectorBytes;
    // Music again: a sample past the stretch that is not silent.
    const auto back = [&] {
        const QByteArray played = capture.samples();
        return played.size() > after && played.mid(after).count('\0') < played.size() - after;
    };
    if (!QTest::qWaitFor(back, 20000))
        return -1;
    const qint64 reached = capture.firstBufferTime() + 1000000; // the stretch starts a second in
    return double(g_get_monotonic_time() - reached) / 1000;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProcessSetup::Apply();
    gst_init(&argc, &argv);
    QTemporaryDir folder;
    const QString cue =
        TestMedia::WriteDiscImage(folder.path(), QStringLiteral("disc"), TestMedia::AudioTracks({5, 5, 5}));
    qputenv("VANTREL_CD_DEVICE", cue.toLocal8Bit());
    AudioCapture capture;
    std::vector<double> spinning, turning, jump;
    for (int run = 0; run < Runs; ++run) {
        for (int spinUp : {SpinUpMs, 0}) {
            auto device =
                CdDevice::open(std::make_unique<SlowMedium>(
                                   DiscFactory::open(qEnvironmentVariable("VANTREL_CD_DEVICE")), spinUp, ReadMs),
                               capture.factory());
            if (!device)
                return 1;
            (spinUp ? spinning : turning).push_back(firstAudioMs(capture, [&] {
                device->play(startOf(*device, 2), {});
            }));
            if (!spinUp) {
                QTest::qWait(1500);
                jump.push_back(firstAudioMs(capture, [&] { device->play(startOf(*device, 3), {}); }));
            }
        }
    }
    std::printf("first audio, %d ms a read (median of %d):\n", ReadMs, Runs);
    std::printf("  spinning up for %d ms first: %.0f ms\n", SpinUpMs, median(spinning));
    std::printf("  drive already turning:       %.0f ms\n", median(turning));
    std::printf("  another track while playing: %.0f ms\n", median(jump));
    printStalls(capture);
    std::printf("music again after a bad stretch, %d ms a failing read (at most its length + 1000 ms):\n", FailMs);
    for (int badMs : {500, 1000, 2000})
        std::printf("  %4d ms bad: %.0f ms\n", badMs, resumeMs(capture, badMs));
    return 0;
}
