// Figures for the device control, each beside gst-launch-1.0 playing the same
// media into the same sink (fakesink keeping time) in the same run:
//  - first audio: from "Open"+"Play" to the first buffer the sink renders
//    (gst-launch: from its "Setting pipeline to PAUSED" line, so its pipeline
//    building is not even counted), median of three runs;
//  - CPU seconds per minute of playback: the CPU of a long run less that of a
//    short one, so that start-up cancels out, scaled to a minute (medians);
//  - peak memory: the long run's peak resident size (VmHWM), whole and above
//    that of the same program idling (ours carries Qt).
// Every run is a process of its own; this program re-executes itself for ours.
#include "TestMedia.h"
#include "panel/ProcessSetup.h"
#include "platform/Numbers.h"
#include "platform/device/DeviceControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <glib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

extern char **environ;

namespace {

constexpr int ShortSeconds = 1;
constexpr int LongSeconds = 16; // long enough that CPU use stands clear of the clock tick
constexpr int LatencyRuns = 5;
constexpr int LoadRuns = 3;

struct Medium {
    const char *kind;  // disc, wav, midi, avi
    QString shortPath; // ShortSeconds long
    QString longPath;  // LongSeconds long
};

struct Run {
    std::optional<double> firstAudioMs;
    std::optional<double> warmFirstAudioMs; // ours only: in a process that has played before
    double cpuSeconds = 0;
    long peakKb = 0;
};

qint64 nowUs()
{
    return g_get_monotonic_time();
}

// VmHWM of a running process: the peak resident size since it started its program.
long peakResidentKb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Runs a program, timing the lines it prints; returns its resource use and,
// when `from` and `to` are given, the time between the first lines holding each.
Run spawn(const QStringList &arguments, const char *from = nullptr, const char *to = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<QByteArray> bytes;
    for (const QString &a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Run run;
    if (failed) {
        close(out[0]);
        return run;
    }
    QByteArray pending;
    std::optional<qint64> fromTime, toTime;
    char chunk[65536];
    pollfd output{out[0], POLLIN, 0};
    for (;;) {
        // The peak of the program itself: the rusage peak would also count this process, whose copy it starts as.
        run.peakKb = std::max(run.peakKb, peakResidentKb(pid));
        if (poll(&output, 1, 50) == 0)
            continue;
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        const qint64 at = nowUs();
        pending.append(chunk, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray line = pending.left(end);
            if (from && !fromTime && line.contains(from))
                fromTime = at;
            if (to && fromTime && !toTime && line.contains(to))
                toTime = at;
            if (line.startsWith("first-audio-us "))
                run.firstAudioMs = line.mid(15).toLongLong() / 1000.0;
            if (line.startsWith("warm-first-audio-us "))
                run.warmFirstAudioMs = line.mid(20).toLongLong() / 1000.0;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                     + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (fromTime && toTime)
        run.firstAudioMs = double(*toTime - *fromTime) / 1000.0;
    return run;
}

QString fileUri(const QString &path)
{
    return QStringLiteral("file://") + path;
}

// gst-launch-1.0's arguments for playing `path` into fakesink.
QStringList gstLaunch(const char *kind, const QString &path, bool verbose)
{
    const QString sink = QStringLiteral("fakesink sync=true") + (verbose ? QStringLiteral(" silent=false") : QString());
    QStringList arguments{QStringLiteral("gst-launch-1.0"), QStringLiteral("-q")};
    if (verbose)
        arguments = {QStringLiteral("gst-launch-1.0"), QStringLiteral("-v")};
    if (qstrcmp(kind, "disc") == 0) {
        arguments << QStringLiteral("cdiocddasrc") << QStringLiteral("device=") + path << QStringLiteral("track=1")
                  << QStringLiteral("!") << QStringLiteral("audioconvert") << QStringLiteral("!")
                  << QStringLiteral("audioresample") << QStringLiteral("!") << sink.split(u' ');
    } else {
        arguments << QStringLiteral("playbin") << QStringLiteral("uri=") + fileUri(path)
                  << QStringLiteral("audio-sink=") + sink << QStringLiteral("video-sink=fakesink sync=true");
    }
    return arguments;
}

QStringList ours(const char *kind, const QString &path, bool latency)
{
    return {QCoreApplication::applicationFilePath(), QStringLiteral("--case"), QLatin1String(kind), path,
            latency ? QStringLiteral("latency") : QStringLiteral("load")};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Figures {
    double firstAudioMs;
    double warmFirstAudioMs;
    double cpuPerMinute;
    long peakKb;
};

Figures measure(const Medium &medium, bool ourControl)
{
    const auto latencyRun = [&] {
        return ourControl ? spawn(ours(medium.kind, medium.shortPath, true))
                          : spawn(gstLaunch(medium.kind, medium.shortPath, true), "Setting pipeline to PAUSED",
                                  "last-message = chain");
    };
    const auto loadRun = [&](const QString &path) {
        return spawn(ourControl ? ours(medium.kind, path, false) : gstLaunch(medium.kind, path, false));
    };
    std::vector<double> latencies, warmLatencies, briefCpu, fullCpu;
    for (int i = 0; i < LatencyRuns; ++i) {
        const Run run = latencyRun();
        latencies.push_back(run.firstAudioMs.value_or(-1));
        warmLatencies.push_back(run.warmFirstAudioMs.value_or(-1));
    }
    long peakKb = 0;
    for (int i = 0; i < LoadRuns; ++i) {
        briefCpu.push_back(loadRun(medium.shortPath).cpuSeconds);
        const Run full = loadRun(medium.longPath);
        fullCpu.push_back(full.cpuSeconds);
        peakKb = std::max(peakKb, full.peakKb);
    }
    const double cpu = (median(fullCpu) - median(briefCpu)) / (LongSeconds - ShortSeconds) * 60;
    return {median(latencies), median(warmLatencies), cpu, peakKb};
}

// The peak of a process that only starts up: ours with the control made, gst-launch with a trivial pipeline.
long idlePeakKb(bool ourControl)
{
    return ourControl ? spawn({QCoreApplication::applicationFilePath(), QStringLiteral("--case"),
                               QStringLiteral("idle"), QString(), QStringLiteral("idle")})
                            .peakKb
                      : spawn({QStringLiteral("gst-launch-1.0"), QStringLiteral("-q"), QStringLiteral("audiotestsrc"),
                               QStringLiteral("num-buffers=20"), QStringLiteral("!"), QStringLiteral("fakesink"),
                               QStringLiteral("sync=true")})
                            .peakKb;
}

// Opens the medium in `mm` and starts it playing from its start to its end.
void openAndPlay(DeviceControl &mm, const QString &kind, const QString &path)
{
    if (kind == u"disc") {
        qputenv("VANTREL_CD_DEVICE", path.toLocal8Bit());
        mm.setDeviceType(QStringLiteral("CDAudio"));
        mm.setTimeFormat(MediaControl::FormatTmsf);
    } else {
        mm.setDeviceType(kind == u"wav"   ? QStringLiteral("WaveAudio")
                         : kind == u"avi" ? QStringLiteral("AVIVideo")
                                          : QString());
        mm.setFileName(path);
    }
    mm.setCommand(QStringLiteral("Open"));
    if (kind == u"disc") {
        mm.setTrack(1);
        mm.setFrom(1);
        mm.setTo(Numbers::TrackEnd(1, mm.TrackLength()));
    }
    mm.setCommand(QStringLiteral("Play"));
}

// Runs the event loop until `done` holds.
void waitFor(QApplication &app, const std::function<bool()> &done)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (done())
            app.quit();
    });
    poll.start(5);
    app.exec();
}

// One run of our control in this process. "latency": the first audio after
// "Open"+"Play" in a fresh process, then again once the process has played
// before; "load": open and play to the end.
int runCase(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProcessSetup::Apply();
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    const bool latency = qstrcmp(argv[4], "latency") == 0;
    DeviceControl mm(DeviceEngine::Hold::Released);
    if (kind == u"idle") {
        QTimer::singleShot(500, &app, &QApplication::quit);
        return app.exec();
    }
    static std::atomic<qint64> firstAudio = 0;
    mm.setSinkFactories(
        [latency] {
            GstElement *sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", TRUE, "signal-handoffs", gboolean(latency), nullptr);
            if (latency)
                g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer) {
                                     qint64 none = 0;
                                     firstAudio.compare_exchange_strong(none, nowUs());
                                 }),
                                 nullptr);
            return sink;
        },
        [] {
            GstElement *sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", TRUE, nullptr);
            return sink;
        });
    if (!latency) {
        // Paced as the panel paces it, so that the figure is the program's own.
        mm.setUpdateInterval(500);
        QObject::connect(&mm, &MediaControl::StatusUpdate, &app, [&] {
            if (mm.Mode() == MediaControl::ModeStopped)
                app.quit();
        });
        openAndPlay(mm, kind, path);
        return mm.Mode() == MediaControl::ModeNotOpen ? 1 : app.exec();
    }
    for (const char *label : {"first-audio-us", "warm-first-audio-us"}) {
        firstAudio = 0;
        const qint64 start = nowUs();
        openAndPlay(mm, kind, path);
        if (mm.Mode() == MediaControl::ModeNotOpen)
            return 1;
        waitFor(app, [] { return firstAudio != 0; });
        std::printf("%s %lld\n", label, static_cast<long long>(firstAudio - start));
        mm.setCommand(QStringLiteral("Close"));
    }
    return 0;
}

bool writeMedia(const QString &folder, QList<Medium> &media)
{
    using namespace TestMedia;
    const QDir dir(folder);
    const auto disc = [&](int seconds) {
        return WriteDiscImage(folder, QStringLiteral("disc%1").arg(seconds), AudioTracks({seconds}, 0));
    };
    const auto path = [&](const char *name, int seconds) {
        return dir.filePath(QString::fromLatin1(name).arg(seconds));
    };
    media = {{"disc", disc(ShortSeconds), disc(LongSeconds)},
             {"wav", path("tone%1.wav", ShortSeconds), path("tone%1.wav", LongSeconds)},
             {"midi", path("tune%1.mid", ShortSeconds), path("tune%1.mid", LongSeconds)},
             {"avi", path("clip%1.avi", ShortSeconds), path("clip%1.avi", LongSeconds)}};
    for (int seconds : {ShortSeconds, LongSeconds}) {
        if (!WriteWav(path("tone%1.wav", seconds), seconds * 1000)
            || !WriteMidi(path("tune%1.mid", seconds), seconds * 2)
            || !WriteAvi(path("clip%1.avi", seconds), seconds * 1000))
            return false;
    }
    return !media[0].shortPath.isEmpty() && !media[0].longPath.isEmpty();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--case") == 0)
        return runCase(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QList<Medium> media;
    if (!folder.isValid() || !writeMedia(folder.path(), media)) {
        std::fprintf(stderr, "cannot write the media\n");
        return 1;
    }
    QTextStream out(stdout);
    const long ourIdleKb = idlePeakKb(true), theirIdleKb = idlePeakKb(false);
    out << QString::asprintf("idle process: ours %.1f MB (Qt, the control), gst-launch %.1f MB\n\n", ourIdleKb / 1024.0,
                             theirIdleKb / 1024.0);
    for (const Medium &medium : media) {
        const Figures mine = measure(medium, true);
        const Figures theirs = measure(medium, false);
        out << QString::asprintf("%-5s first audio, ms           ours %7.1f (played before: %.1f)   gst-launch %7.1f\n",
                                 medium.kind, mine.firstAudioMs, mine.warmFirstAudioMs, theirs.firstAudioMs)
            << QString::asprintf("      CPU s per minute played  ours %7.3f   gst-launch %7.3f   ratio %.2f\n",
                                 mine.cpuPerMinute, theirs.cpuPerMinute, mine.cpuPerMinute / theirs.cpuPerMinute)
            << QString::asprintf("      peak MB                  ours %7.1f   gst-launch %7.1f   ratio %.2f\n",
                                 mine.peakKb / 1024.0, theirs.peakKb / 1024.0, double(mine.peakKb) / theirs.peakKb)
            << QString::asprintf("      peak MB above idle       ours %7.1f   gst-launch %7.1f   ratio %.2f\n\n",
                                 (mine.peakKb - ourIdleKb) / 1024.0, (theirs.peakKb - theirIdleKb) / 1024.0,
                                 double(mine.peakKb - ourIdleKb) / double(theirs.peakKb - theirIdleKb));
        out.flush();
    }
    return 0;
}
