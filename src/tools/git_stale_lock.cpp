#include "tools/git_stale_lock.h"

#include "platform/process_scan.h"
#include "tools/git.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Git {
namespace {

fs::path indexLock(const fs::path &folder) { return gitDirectory(folder) / "index.lock"; }

std::chrono::system_clock::time_point timeOf(const timespec &stamp) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
}

} // namespace

IndexLock clearStaleIndexLock(const fs::path &folder, std::chrono::system_clock::time_point since) {
    const fs::path lock = indexLock(folder);
    struct stat info {};
    if (::lstat(lock.c_str(), &info) != 0) return IndexLock::free;
    // Whatever else stands there is not git's lock file.
    if (!S_ISREG(info.st_mode)) return IndexLock::held;
    const auto written = timeOf(info.st_mtim);
    if (written >= since) return IndexLock::held;

    const ProcessScan::FileId id{info.st_dev, info.st_ino};
    if (ProcessScan::anyHasOpen(id)) return IndexLock::held;
    struct stat top {};
    if (::stat(folder.c_str(), &top) != 0) return IndexLock::held;
    // Its git began before the lock was written; a git that began later cannot have made it.
    if (ProcessScan::anyWorksIn("git", ProcessScan::FileId{top.st_dev, top.st_ino}, written)) return IndexLock::held;

    // While the lock is there no git can make a new one, so it is still the one looked at
    // unless someone else removed it meanwhile.
    if (ProcessScan::idOf(lock) != id) return IndexLock::held;
    if (::unlink(lock.c_str()) != 0 && errno != ENOENT) return IndexLock::held;
    return IndexLock::free;
}

QCoro::Task<IndexLock> clearStaleLock(fs::path folder, std::chrono::system_clock::time_point since) {
    struct stat info {};
    if (::lstat(indexLock(folder).c_str(), &info) != 0) co_return IndexLock::free;
    const IndexLock left = co_await QtConcurrent::run(clearStaleIndexLock, folder, since);
    co_return left;
}

QCoro::Task<IndexLock> awaitFreeIndex(fs::path folder, std::chrono::system_clock::time_point since,
                                      std::chrono::milliseconds patience) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const IndexLock lock = co_await clearStaleLock(folder, since);
        if (lock == IndexLock::free || std::chrono::steady_clock::now() >= giveUp) co_return lock;
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }
}

} // namespace Git
