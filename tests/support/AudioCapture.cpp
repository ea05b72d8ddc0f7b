/*
 * Builds GStreamer sink bins that convert what is played into one fixed sample format and append
 * its bytes to a buffer that tests read back. The appsink callback fills that buffer on a
 * streaming thread while the test reads or clears it, so both sides take the same mutex.
 */
#include "AudioCapture.h"

#include "AppSinkBytes.h"
#include "platform/device/DeviceControl.h"

#include <QtEndian>

#include <cstdlib>

GstElement *AudioCapture::newSink()
{
    GstElement *bin = gst_bin_new(nullptr);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    GstElement *appsink = gst_element_factory_make("appsink", nullptr);
    // peak() and frames() count on exactly this format: two bytes a sample, two samples a frame.
    GstCaps *caps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                            "rate", G_TYPE_INT, SampleRate, "channels", G_TYPE_INT, 2, nullptr);
    g_object_set(appsink, "caps", caps, "sync", TRUE, "max-lateness", maxLateness, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(bin), convert, resample, appsink, nullptr);
    gst_element_link_many(convert, resample, appsink, nullptr);
    // The converter's input becomes the bin's own "sink" pad; the ghost pad holds its own
    // reference, so the one taken here is released.
    GstPad *pad = gst_element_get_static_pad(convert, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &AudioCapture::onNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);
    return bin;
}

std::function<GstElement *()> AudioCapture::factory()
{
    return [this] { return newSink(); };
}

void AudioCapture::attach(DeviceControl &mm)
{
    mm.setSinkFactories(factory(), [] { return gst_element_factory_make("fakesink", nullptr); });
}

GstFlowReturn AudioCapture::onNewSample(GstAppSink *appsink, gpointer capture)
{
    auto *self = static_cast<AudioCapture *>(capture);
    return TakeAppSinkBytes(appsink, [self](const guint8 *data, gsize size) {
        const std::lock_guard lock(self->mutex);
        // Zero means no buffer yet, so only the first one after construction or clear() is timed.
        if (self->firstBuffer == 0)
            self->firstBuffer = g_get_monotonic_time();
        self->kept.append(reinterpret_cast<const char *>(data), qsizetype(size));
    });
}

QByteArray AudioCapture::samples() const
{
    const std::lock_guard lock(mutex);
    return kept;
}

qint64 AudioCapture::frames() const
{
    const std::lock_guard lock(mutex);
    return kept.size() / BytesPerFrame;
}

int AudioCapture::peak(qint64 from) const
{
    const std::lock_guard lock(mutex);
    int highest = 0;
    // Frame 100 starts at byte 400. Steps of one sample cover both channels, i + 1 leaves a
    // cut-off last sample unread, and widening to int first lets -32768 count as 32768.
    for (qsizetype i = from * BytesPerFrame; i + 1 < kept.size(); i += 2)
        highest = std::max(highest, std::abs(int(qFromLittleEndian<qint16>(kept.constData() + i))));
    return highest;
}

qint64 AudioCapture::firstBufferTime() const
{
    const std::lock_guard lock(mutex);
    return firstBuffer;
}

void AudioCapture::clear()
{
    const std::lock_guard lock(mutex);
    kept.clear();
    firstBuffer = 0;
}
