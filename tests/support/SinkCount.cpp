/*
 * Counts a sink at once, and its freeing through a weak reference that owns a share of the counts.
 */
#include "SinkCount.h"

GstElement *SinkCount::count(GstElement *sink)
{
    ++counts->made;
    g_object_weak_ref(
        G_OBJECT(sink),
        [](gpointer shared, GObject *) {
            auto *held = static_cast<std::shared_ptr<Counts> *>(shared);
            ++(*held)->freed;
            delete held;
        },
        new std::shared_ptr<Counts>(counts));
    return sink;
}
