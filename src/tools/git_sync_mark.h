#pragma once

// Sync takes in GitHub's commits with `pull --rebase`. If the app ends while that rebase runs
// (killed, the computer shut down), the rebase stays half-done and the person's own commit is
// only in git's reflog. So Sync marks the rebase it starts: a file of ours in the git folder
// holding the commit the rebase starts from, locked while the sync runs. The next status check
// that finds a half-done rebase with that mark, no sync holding it and the same starting commit
// aborts it; a rebase the person began carries no mark and is left to them.

#include <QCoroTask>

#include <filesystem>
#include <string>

namespace Git {

class SyncRebaseMark {
public:
    /// Marks the rebase about to start in `folder` from commit `head`; locked until released.
    SyncRebaseMark(const std::filesystem::path &folder, const std::string &head);
    ~SyncRebaseMark();
    SyncRebaseMark(const SyncRebaseMark &) = delete;
    SyncRebaseMark &operator=(const SyncRebaseMark &) = delete;

    /// The rebase has ended: the mark goes.
    void release();

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

/// Aborts a half-done rebase that an interrupted sync left in `folder`; anything else is left
/// alone. A mark with no rebase of its own is removed.
QCoro::Task<> recoverInterruptedSync(std::filesystem::path folder);

} // namespace Git
