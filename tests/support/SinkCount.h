#pragma once

#include <gst/gst.h>

#include <atomic>
#include <memory>

// Counts the sinks handed to it, as made and as freed again. The counts live as
// long as any sink counted: a pipeline may be freed on its own thread after the
// test has let go of the count.
class SinkCount
{
public:
    // `sink`, counted until its pipeline frees it.
    GstElement *count(GstElement *sink);
    int made() const { return counts->made; }
    int freed() const { return counts->freed; }

private:
    struct Counts {
        std::atomic<int> made = 0;
        std::atomic<int> freed = 0;
    };
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();
};
