/*
 * Records the monitor of a null sink through a GStreamer pipeline and turns the latest samples
 * into a pitch. start() builds the pipeline and hooks onNewSample() to its appsink; from then on
 * the streaming thread fills the window and stores the pitch in an atomic, which pitch() and
 * hears() read from elsewhere. The destructor stops the pipeline.
 */
#include "SinkMonitor.h"

#include "AppSinkBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int Rate = 44100;
constexpr size_t WindowSamples = Rate / 20;
// Below this a sample is taken for silence: a quiet tone still peaks far above it.
constexpr int QuietPeak = 1000;

} // namespace

SinkMonitor::~SinkMonitor()
{
    if (!pipeline)
        return;
    // Stopping comes first: the callbacks hold a bare pointer to this object.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

QString SinkMonitor::start()
{
    gst_init(nullptr, nullptr);
    GError *error = nullptr;
    pipeline = gst_parse_launch("pulsesrc device=null.monitor latency-time=10000 buffer-time=40000 ! "
                                "audio/x-raw,format=S16LE,rate=44100,channels=1 ! appsink name=monitor sync=false",
                                &error);
    if (!pipeline) {
        const QString why = QString::fromUtf8(error->message);
        g_error_free(error);
        return why;
    }
    GstElement *appsink = gst_bin_get_by_name(GST_BIN(pipeline), "monitor");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &SinkMonitor::onNewSample;
    // Set before the pipeline plays, so the first buffer already reaches the callback.
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);
    gst_object_unref(appsink);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE
        || gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND) != GST_STATE_CHANGE_SUCCESS)
        return QStringLiteral("the sink's monitor could not be recorded");
    return {};
}

bool SinkMonitor::hears(double frequency) const
{
    return std::abs(pitch() - frequency) < frequency / 10;
}

GstFlowReturn SinkMonitor::onNewSample(GstAppSink *appsink, gpointer monitor)
{
    auto *self = static_cast<SinkMonitor *>(monitor);
    const GstFlowReturn taken = TakeAppSinkBytes(appsink, [self](const guint8 *data, gsize size) {
        const auto *samples = reinterpret_cast<const qint16 *>(data);
        self->window.insert(self->window.end(), samples, samples + size / sizeof(qint16));
    });
    if (self->window.size() > WindowSamples)
        self->window.erase(self->window.begin(), self->window.end() - WindowSamples);
    int crossings = 0;
    int peak = 0;
    int sign = 0;
    for (const qint16 value : self->window) {
        peak = std::max(peak, std::abs(int(value)));
        const int s = value > 0 ? 1 : value < 0 ? -1 : 0;
        // Zeros are skipped, so 5, 0, -5 is one crossing.
        if (s != 0 && sign != 0 && s != sign)
            ++crossings;
        if (s != 0)
            sign = s;
    }
    // Two crossings make a cycle: 44 in a full window of 2205 samples give 44 * 44100 / 2 / 2205 =
    // 440 Hz. An empty window has peak 0 and so is not divided by.
    self->heard = peak < QuietPeak ? 0 : int(std::lround(crossings * double(Rate) / 2 / double(self->window.size())));
    return taken;
}
