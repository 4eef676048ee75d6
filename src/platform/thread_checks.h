#pragma once

// Thread checks: the store's state lives on the main thread, and blocking work (files, child
// processes) runs off it, where it cannot hold the window. These assertions say so where it
// matters and end the program with the place when one fails.
//
//     FOLDWRIGHT_ASSERT(QThread::currentThread() == thread());
//     FOLDWRIGHT_ASSERT_OFF_MAIN_THREAD();
//
// Unlike Q_ASSERT they do not vanish from an optimized build: debug builds have them on, and
// test programs turn them on in every build, so the tests check the program that ships. Off,
// a check costs one load and evaluates nothing.

namespace ThreadChecks {

/// Turns the checks on for the rest of the process. Test programs call it first thing.
void turnOn();
bool on();
/// Whether the caller runs on the application's main thread; false without an application
/// object (the hook process has no event loop to hold).
bool onMainThread();
/// Ends the program, naming the check that failed and where.
[[noreturn]] void fail(const char *check, const char *file, int line, const char *function);

} // namespace ThreadChecks

#define FOLDWRIGHT_ASSERT(condition)                                                                                   \
    ((!ThreadChecks::on() || (condition)) ? void()                                                                     \
                                          : ThreadChecks::fail(#condition, __FILE__, __LINE__, __func__))

/// Blocking work: never on the main thread.
#define FOLDWRIGHT_ASSERT_OFF_MAIN_THREAD() FOLDWRIGHT_ASSERT(!ThreadChecks::onMainThread())
