#include "kit/stall_watch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <ctime>
#include <unistd.h>

namespace kit {
namespace {

/// The watched thread waits in its event loop.
std::atomic<bool> waiting{false};
/// Samples that found it doing something else, since the last tick.
std::atomic<int> busy{0};
/// The sampling timer; the handler asks it for its overrun count.
timer_t sampler{};
struct sigaction previous {};

int sampleSignal() { return SIGRTMIN + 5; }

/// Any event the thread handles ends its wait. Qt's glib dispatcher says "awake" only after it
/// has run the timers that woke it, so the first event handled is the surer sign.
class EventSeen final : public QObject {
public:
    bool eventFilter(QObject *, QEvent *) override {
        waiting.store(false, std::memory_order_relaxed);
        return false;
    }
};

/// A sample counts only when it came on time: expirations that passed while the signal waited
/// mean the thread was not on a processor (preempted, or the host stopped it), which is the
/// machine's load and not the thread's work.
void sampled(int) {
    if (::timer_getoverrun(sampler) > 0) return;
    if (!waiting.load(std::memory_order_relaxed)) busy.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

StallWatch::StallWatch(std::chrono::milliseconds interval) {
    waiting = false;
    busy = 0;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    blocking_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { waiting = true; });
    awake_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { waiting = false; });
    eventSeen_ = std::make_unique<EventSeen>();
    QCoreApplication::instance()->installEventFilter(eventSeen_.get());

    // Restarted system calls: the interruptions must not change what the watched code sees.
    struct sigaction action {};
    action.sa_handler = sampled;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(sampleSignal(), &action, &previous);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = sampleSignal();
    event._sigev_un._tid = ::gettid(); // sigev_notify_thread_id, which this C library does not name
    if (::timer_create(CLOCK_MONOTONIC, &event, &sampler) == 0) {
        sampling_ = true;
        const itimerspec every{{0, 1'000'000}, {0, 1'000'000}};
        ::timer_settime(sampler, 0, &every, nullptr);
    }

    lastTick_ = std::chrono::steady_clock::now();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
}

StallWatch::~StallWatch() {
    QCoreApplication::instance()->removeEventFilter(eventSeen_.get());
    if (sampling_) ::timer_delete(sampler);
    ::sigaction(sampleSignal(), &previous, nullptr);
    QObject::disconnect(blocking_);
    QObject::disconnect(awake_);
}

void StallWatch::tick() {
    const auto now = std::chrono::steady_clock::now();
    const int samples = busy.exchange(0);
    if (samples > worstBusy_) {
        worstBusy_ = samples;
        worstGap_ = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick_);
    }
    lastTick_ = now;
    ++ticks_;
}

std::string StallWatch::describe() const {
    return "the longest stall: about " + std::to_string(worstBusy_) +
           " ms outside the event loop's wait, in a gap of " + std::to_string(worstGap_.count()) +
           " ms between ticks; " + std::to_string(ticks_) + " ticks" +
           (sampling_ ? "" : " (no sampling timer: nothing was measured)");
}

} // namespace kit
