/*
 * Holds the switch for the thread assertions and the helpers they call; optimized builds start
 * with checks off.
 */
#include "platform/thread_checks.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <atomic>

namespace ThreadChecks {
namespace {

#ifdef QT_NO_DEBUG
std::atomic<bool> checking{false};
#else
std::atomic<bool> checking{true};
#endif

} // namespace

// Relaxed ordering suffices: only the flag itself is shared.
void turnOn() { checking.store(true, std::memory_order_relaxed); }

bool on() { return checking.load(std::memory_order_relaxed); }

bool onMainThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void fail(const char *check, const char *file, int line, const char *function) {
    // qFatal ends the process, which the [[noreturn]] declaration relies on.
    qFatal("Thread check failed: %s (in %s, %s:%d)", check, function, file, line);
}

} // namespace ThreadChecks
