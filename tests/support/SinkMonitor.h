#pragma once

#include <QString>

#include <gst/app/gstappsink.h>

#include <atomic>
#include <vector>

// Listens to what a PrivateSoundServer's null sink plays, through its monitor,
// and tells the pitch of the latest 50 ms: the tone a test's track is made of.
// Thread rule: made, started and freed on one thread; pitch() from any thread.
class SinkMonitor
{
public:
    SinkMonitor() = default;
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor &) = delete;
    SinkMonitor &operator=(const SinkMonitor &) = delete;

    // Empty once it listens; else what went wrong.
    QString start();
    // In Hz from the zero crossings; 0 for silence.
    int pitch() const { return heard; }
    // Whether the pitch is within a tenth of `frequency`.
    bool hears(double frequency) const;

private:
    static GstFlowReturn onNewSample(GstAppSink *appsink, gpointer monitor);

    GstElement *pipeline = nullptr;
    std::vector<qint16> window; // streaming thread only
    std::atomic<int> heard = 0;
};
