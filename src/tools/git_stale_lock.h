#pragma once

// A git that is killed while it works (the app killed with it, a power cut, an out-of-memory
// kill) leaves its ".git/index.lock", and every later git command that writes the index fails
// with "Unable to create …/index.lock: File exists" until someone removes it. A lock is known
// to be left over when
//   - no process of this user has it open (a git holds it open while it works), and
//   - no git of this user that began before the lock was last written still works in the
//     folder (git closes the lock while a commit's hook or editor runs), and
//   - it is older than `since`, the moment the run that meets it began.
// Then it is removed; a lock a live git holds is never touched.
//
// Every action that writes the index calls this before it starts (Save, Sync and its recovery,
// the backup's staging, the Claude-settings clone):
//
//     const auto began = std::chrono::system_clock::now();
//     co_await Git::clearStaleLock(folder, began);
//     ... git add -A ...

#include <QCoroTask>

#include <chrono>
#include <filesystem>

namespace Git {

enum class IndexLock {
    /// There is no lock (any more): a left-over one was removed.
    free,
    /// A lock is there that a live git may hold, or that cannot be told apart from one.
    held,
};

/// Removes the folder's left-over index lock, as described above. Blocking.
IndexLock clearStaleIndexLock(const std::filesystem::path &folder, std::chrono::system_clock::time_point since);

/// The same, awaited: without a lock it answers at once; with one, the look at the processes
/// runs on a worker thread.
QCoro::Task<IndexLock> clearStaleLock(std::filesystem::path folder, std::chrono::system_clock::time_point since);

/// The same, and then, while a live git (the person's, an editor's) holds the lock, waits for it
/// to let go, up to `patience`: another program's quick `git status` must not fail a Save or a
/// Pull. Answers `held` when the lock is still there after that.
QCoro::Task<IndexLock> awaitFreeIndex(std::filesystem::path folder, std::chrono::system_clock::time_point since,
                                      std::chrono::milliseconds patience = std::chrono::seconds(10));

} // namespace Git
