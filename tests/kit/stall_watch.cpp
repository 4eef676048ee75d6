#include "kit/stall_watch.h"

#include <algorithm>
#include <ctime>
#include <fstream>

namespace kit {
namespace {

std::int64_t nanoseconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

/// The thread's time spent ready to run but waiting for a processor; 0 where the kernel does not
/// say (then preemption counts as sleep, and the watch is stricter than it needs to be).
std::int64_t queuedNanoseconds() {
    std::ifstream stat("/proc/thread-self/schedstat");
    std::int64_t running = 0, queued = 0;
    if (!(stat >> running >> queued)) return 0;
    return queued;
}

} // namespace

StallWatch::StallWatch(std::chrono::milliseconds interval) : interval_(interval) {
    last_ = sample();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
}

StallWatch::Sample StallWatch::sample() {
    // The processor time last: reading the others costs a little of it.
    Sample s;
    s.wall = nanoseconds(CLOCK_MONOTONIC);
    s.queued = queuedNanoseconds();
    s.cpu = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    return s;
}

void StallWatch::tick() {
    const Sample now = sample();
    const std::int64_t wall = now.wall - last_.wall;
    const std::int64_t cpu = now.cpu - last_.cpu;
    const std::int64_t queued = now.queued - last_.queued;
    const std::int64_t slept = std::max<std::int64_t>(0, wall - cpu - queued);
    const std::int64_t blocked = std::max<std::int64_t>(0, slept - interval_.count());
    longest_ = std::max(longest_, std::chrono::nanoseconds(cpu + blocked));
    ++ticks_;
    last_ = now;
}

} // namespace kit
