#pragma once

// StallWatch: proves that the main thread's event loop stayed live. A timer ticks every few
// milliseconds on the thread that makes the watch; between two ticks the watch measures how long
// the thread itself kept the loop from running.
//
// A long gap between ticks alone proves nothing on a loaded machine: the thread may simply have
// waited for a processor. So each gap is taken apart with the kernel's own accounting of the
// thread:
//   - the time it ran (CLOCK_THREAD_CPUTIME_ID): work done on the thread;
//   - the time it was ready but waited for a processor (run_delay in /proc/thread-self/schedstat):
//     other processes' doing, left out;
//   - the rest, the time it slept: waiting in the event loop for the next tick (at most one tick
//     interval) or in a blocking call (a wait for a child, a pipe, a lock, a disk).
// A stall is the work plus the sleep beyond one interval: what the thread's own code cost the
// loop. Preemption never counts; busy work and blocking calls on the thread always do.
//
//     kit::StallWatch watch;
//     ... run the work, spinning the event loop ...
//     EXPECT_LT(watch.longest(), 50ms);

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

namespace kit {

class StallWatch {
public:
    explicit StallWatch(std::chrono::milliseconds interval = std::chrono::milliseconds(5));
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    /// The longest stall seen so far.
    std::chrono::nanoseconds longest() const { return longest_; }
    /// How many ticks came.
    int ticks() const { return ticks_; }

private:
    struct Sample {
        std::int64_t wall = 0;   // monotonic clock, ns
        std::int64_t cpu = 0;    // the thread's processor time, ns
        std::int64_t queued = 0; // the thread's time ready but not running, ns
    };
    static Sample sample();
    void tick();

    std::chrono::nanoseconds interval_;
    QTimer timer_;
    Sample last_;
    std::chrono::nanoseconds longest_{0};
    int ticks_ = 0;
};

} // namespace kit
