#pragma once

#include <gst/app/gstappsink.h>

// Pulls an appsink's next sample and hands its bytes to `take(const guint8 *, gsize)`;
// end of stream when there is none.
template <typename Take> GstFlowReturn TakeAppSinkBytes(GstAppSink *appsink, Take take)
{
    GstSample *sample = gst_app_sink_pull_sample(appsink);
    if (!sample)
        return GST_FLOW_EOS;
    GstMapInfo map;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        take(map.data, map.size);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}
