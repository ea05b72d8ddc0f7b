#pragma once

#include <QDeadlineTimer>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Thread rule: any thread posts and never waits; the jobs run one at a time, in order, on a thread started when work
// comes and ended when none is left; waitForAll waits until its deadline at most. Carries out one pipeline's work (its
// state changes, seeks, mute and teardown) in order, off the GUI thread. A job stuck on a decoder or a drive holds up
// the later jobs of its own pipeline only. Made with std::make_shared.
class PipelineOwner : public std::enable_shared_from_this<PipelineOwner>
{
public:
    // What the job holds is freed on the owner's thread too, right after it ran.
    void post(std::function<void()> job);
    // Whether every owner of the process ran all it was given by `deadline`; waits until then at most.
    static bool waitForAll(QDeadlineTimer deadline);

private:
    void drain();

    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    bool running = false;
};
