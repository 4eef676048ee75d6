#pragma once

// Waiting in tests: for a condition, never for a fixed time. A wait spins the event loop until
// its condition holds; its ceiling is far beyond what a loaded machine with sanitizers needs, so
// only a hang reaches it.
//
//     ASSERT_TRUE(kit::waitUntil([&] { return !store.fields().refreshing; }));

#include <chrono>
#include <functional>
#include <future>

namespace kit {

/// How long a wait may last before the test calls it a hang.
inline constexpr std::chrono::milliseconds hang{180'000};

/// Spins the event loop until `condition` holds; false only when `ceiling` passed first.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds ceiling = hang);

/// Spins the event loop until every precise single-shot timer of `duration` started so far has
/// fired: Qt fires timers of one kind in the order of their due times, so a timer of the same
/// duration started now fires after all of them.
void afterTimersOf(std::chrono::milliseconds duration);

/// Runs every call and event posted to the event loop so far: the work started "on a later turn
/// of the main loop".
void runPosted();

/// Runs `work` on a thread of its own and answers its result: blocking work a test does itself,
/// which the thread checks keep off the main thread as they keep the app's.
template <class Work> auto aside(Work work) { return std::async(std::launch::async, std::move(work)).get(); }

} // namespace kit
