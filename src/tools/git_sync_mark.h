#pragma once

// Sync takes in GitHub's commits with a rebase. If the app ends while that rebase runs (killed,
// the computer shut down), the rebase stays half-done and the person's own commit is only in
// git's reflog. So Sync marks the rebase it starts, once GitHub's commits are fetched and right
// before the rebase begins: a file of ours in the git folder, locked while the sync runs, holding
// the commit the rebase starts from and a token of this one rebase. The rebase's git runs with
// the token in its reflog action, so every reflog entry it writes names it; a rebase the person
// began or went on with writes entries of their own. The next status check decides from that
// whether the half-done rebase is still exactly the sync's (git_sync_recovery.h).

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <time.h>

namespace Git {

/// What the mark of a sync that ended says.
struct SyncMark {
    /// The commit the rebase started from.
    std::string head;
    /// The token of the rebase; empty when the mark does not name one.
    std::string token;
    /// When the mark was written, right before its rebase began.
    timespec written{};
};

/// The reflog action of the marked rebase's git (GIT_REFLOG_ACTION): each of its reflog entries
/// begins with it.
QString syncReflogAction(const std::string &token);

class SyncRebaseMark {
public:
    /// Marks the rebase about to start in `folder` from commit `head`, known by `token`; locked
    /// until released or left.
    SyncRebaseMark(const std::filesystem::path &folder, const std::string &head, const std::string &token);
    ~SyncRebaseMark();
    SyncRebaseMark(const SyncRebaseMark &) = delete;
    SyncRebaseMark &operator=(const SyncRebaseMark &) = delete;

    /// A new token, for one rebase.
    static std::string newToken();

    /// The rebase has ended: the mark goes.
    void release();
    /// The rebase stays half-done (it could not be undone now): the mark stays, unlocked, for
    /// the next status check.
    void leave();

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

/// The mark in `gitDir` of a sync that no longer runs; none when there is none or a running sync
/// holds it. A mark that cannot be read whole comes back empty.
std::optional<SyncMark> endedSyncMark(const std::filesystem::path &gitDir);

/// Takes the mark in `gitDir` away.
void dropSyncMark(const std::filesystem::path &gitDir);

} // namespace Git
