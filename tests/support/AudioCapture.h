#pragma once

#include <QByteArray>

#include <gst/app/gstappsink.h>

#include <functional>
#include <mutex>

// Stands in for a sound card: sinks that take what a pipeline plays, in real
// time, as 16-bit little-endian interleaved stereo at 44.1 kHz, and keep every
// sample so a test can check what reached the output.
class DeviceControl;

class AudioCapture
{
public:
    static constexpr int SampleRate = 44100;
    static constexpr int BytesPerFrame = 4; // one stereo sample

    AudioCapture() = default;
    AudioCapture(const AudioCapture &) = delete;
    AudioCapture &operator=(const AudioCapture &) = delete;

    // Sinks made from now on drop a buffer that comes later than `nanoseconds`
    // behind the clock, as a sound card skips what comes too late: a gap in
    // the stream then shows in the samples kept.
    void setMaxLateness(qint64 nanoseconds) { maxLateness = nanoseconds; }
    // A new sink feeding this capture; the capture must outlive its pipeline.
    GstElement *newSink();
    // newSink as a factory, for DeviceControl::setSinkFactories.
    std::function<GstElement *()> factory();
    // Devices `mm` opens from now on play their sound into this capture and
    // their pictures into a sink that only keeps time.
    void attach(DeviceControl &mm);

    QByteArray samples() const;
    qint64 frames() const;
    // The largest magnitude of any sample kept from frame `from` on; 0 for silence.
    int peak(qint64 from = 0) const;
    // g_get_monotonic_time() when the first buffer arrived; 0 before that.
    qint64 firstBufferTime() const;
    // Forgets everything kept so far.
    void clear();

private:
    static GstFlowReturn onNewSample(GstAppSink *appsink, gpointer capture);

    mutable std::mutex mutex;
    QByteArray kept;
    qint64 firstBuffer = 0;
    qint64 maxLateness = -1;
};
