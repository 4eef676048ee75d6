#pragma once

// StallWatch: proves that the event loop of the thread that makes it stayed live. A timer ticks
// every few milliseconds; for each gap between two ticks the watch measures how long the
// thread's own code kept the loop from running.
//
// Wall time alone cannot tell: on a loaded machine a thread waits for a processor, and on a
// virtual machine the host may stop the processor itself, which the guest's clocks (even the
// thread's CPU time, CLOCK_THREAD_CPUTIME_ID) charge to whichever thread was on it: we saw a
// "103 ms of work" gap in which a profiler caught the thread running twice. So the watch samples
// instead: a timer interrupts the thread every millisecond and each interruption notes whether
// the thread was waiting in its event loop (from the dispatcher's aboutToBlock to the next event
// it handles) or not. A sample can only be taken while the thread's processor runs and the thread
// itself is scheduled, and one that comes late (the timer expired again while it waited) is not
// counted, so preemption and a stopped host yield none, while work and blocking calls that sleep
// interruptibly (a wait for a child, a pipe, a lock) yield one every millisecond. On a busy
// machine the thread's work is spread over more time but counts the same. The stall of a gap is
// its counted samples outside the event loop's wait.
//
//     kit::StallWatch watch;
//     ... run the work, spinning the event loop ...
//     EXPECT_LT(watch.longest(), 50ms) << watch.describe();
//
// One watch at a time; it must live on the thread it watches.

#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

namespace kit {

/// The longest the main thread may keep its event loop from running. Sanitizers make the app's
/// own code several times slower, so their build allows more.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::chrono::milliseconds longestStall{250};
#else
inline constexpr std::chrono::milliseconds longestStall{50};
#endif

class StallWatch {
public:
    explicit StallWatch(std::chrono::milliseconds interval = std::chrono::milliseconds(5));
    ~StallWatch();
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    /// The longest stall seen so far.
    std::chrono::milliseconds longest() const { return std::chrono::milliseconds(worstBusy_); }
    /// How many ticks came.
    int ticks() const { return ticks_; }
    /// The longest stall and its gap, for a failure message.
    std::string describe() const;

private:
    void tick();

    QTimer timer_;
    QMetaObject::Connection blocking_, awake_;
    std::unique_ptr<QObject> eventSeen_;
    bool sampling_ = false;
    std::chrono::steady_clock::time_point lastTick_;
    int worstBusy_ = 0;
    std::chrono::milliseconds worstGap_{0};
    int ticks_ = 0;
};

} // namespace kit
