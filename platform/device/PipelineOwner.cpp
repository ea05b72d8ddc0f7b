/*
 * Runs jobs in posting order on a detached thread that ends once its queue is empty. Posting
 * starts that thread when none runs. A process-wide count of busy owners lets one wait cover them
 * all.
 */
#include "PipelineOwner.h"

#include <condition_variable>
#include <thread>
#include <utility>

namespace {

// How many owners have work under way, process-wide.
struct Busy {
    std::mutex mutex;
    std::condition_variable idle;
    int owners = 0;
};

Busy &busy()
{
    static Busy *const counted = new Busy; // never freed: a stuck owner may still end it at exit
    return *counted;
}

} // namespace

void PipelineOwner::post(std::function<void()> job)
{
    const std::lock_guard lock(mutex);
    jobs.push_back(std::move(job));
    // Drain clears this flag under the same lock that found the queue empty, so a new job meets
    // either a live loop or a fresh thread.
    if (std::exchange(running, true))
        return;
    {
        const std::lock_guard count(busy().mutex);
        ++busy().owners;
    }
    std::thread([self = shared_from_this()] { self->drain(); }).detach();
}

void PipelineOwner::drain()
{
    std::unique_lock lock(mutex);
    while (!jobs.empty()) {
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        lock.unlock();
        job();
        // Freed while unlocked, since a captured object's destructor may post here again.
        job = nullptr;
        lock.lock();
    }
    running = false;
    lock.unlock();
    const std::lock_guard count(busy().mutex);
    if (--busy().owners == 0)
        busy().idle.notify_all();
}

bool PipelineOwner::waitForAll(QDeadlineTimer deadline)
{
    std::unique_lock lock(busy().mutex);
    const auto idle = [] { return busy().owners == 0; };
    // A forever deadline reports -1 ms remaining, which would end a timed wait at once.
    if (deadline.isForever()) {
        busy().idle.wait(lock, idle);
        return true;
    }
    return busy().idle.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()), idle);
}
