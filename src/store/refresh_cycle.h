#pragma once

// RefreshCycle: brings the list up to date (sign-in, owner, GitHub's list, the manifest, the scan,
// the rebuild, the status checks) and keeps it so with the 15-minute timer. What it hands to the
// services beside it (Claude settings, auto-save, loose folders, updates) goes to the partners it
// was given by name.
//
//     RefreshCycle cycle(store, folderLocks, remote, GitProbes::system(), {.updates = &updates});
//     cycle.requestRefresh(true); // runs on a later turn of the main loop

#include "store/folder_locks.h"
#include "store/git_probes.h"
#include "store/list_scope.h"
#include "store/refresh_partners.h"
#include "store/remote_repos.h"
#include "tools/manifest.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Store;

class RefreshCycle final : public QObject {
    Q_OBJECT

public:
    /// Starts nothing (no timer, no child process). `remote`: the owner's repositories, written
    /// when GitHub's list comes back. `partners`: who takes the refresh's hand-overs.
    RefreshCycle(Store &store, FolderLocks &folderLocks, RemoteRepos &remote, GitProbes &probes = GitProbes::system(),
                 RefreshPartners partners = {}, QObject *parent = nullptr);

    /// Starts the 15-minute refresh timer.
    void startTimer();
    /// Brings everything up to date: sign-in, owner, GitHub's list, the manifest, the scan, the
    /// list rebuild and the status checks (fetching only when `fetch` and GitHub answered). Does
    /// nothing while another refresh runs or in demo mode. Always ends with `refreshing` false.
    QCoro::Task<> refresh(bool fetch = true);
    /// Starts a refresh on a later turn of the main loop, or, when one is running then, once
    /// more right after it ends: for choices that must not be lost (sign-in, owner, folder).
    void requestRefresh(bool fetch);
    /// On opening the window: only the status checks when GitHub answered less than 300
    /// seconds ago, else a full refresh; nothing while signed out, refreshing or in demo mode.
    QCoro::Task<> quickRefresh();

    /// Another owner was chosen: forgets GitHub's list, the manifest and what was said of them.
    void forgetOwner();
    /// Another projects folder was chosen: forgets what was said of the former one, and the
    /// notice keeps only what still holds.
    void forgetFolder();

    /// Replaces `projects` from the owner's repositories, the scan (project key → relative path)
    /// and the manifest; rows keep their states where they still apply. A clone whose repository
    /// GitHub renamed (`RemoteRepos::renamed`) is the project of the new name. A project found nowhere
    /// else whose name is that of an `unreadable` folder (one whose git data cannot be read) is
    /// shown there, on this computer, for its status check to say what is wrong. `scope`: the
    /// owner and the folder the scan was made for.
    void rebuild(const ListScope &scope, const std::map<QString, QString> &scanned,
                 const std::vector<QString> &unreadable = {});
    /// Checks every local project of `scope`'s folder that no action owns, at most six at once;
    /// each result is applied as soon as it arrives, while `scope` is current.
    QCoro::Task<> checkStatuses(ListScope scope, bool fetch);
    /// The most status checks that run at once.
    static constexpr int maxStatusChecks = 6;
    /// Adds locations of projects on GitHub that the shared manifest lacks, in one commit. Does
    /// nothing before a manifest was read once; keeps nothing once `scope` is stale.
    QCoro::Task<> recordNewLocations(ListScope scope, std::map<QString, QString> locations);

    /// What the last refresh's scan found (project key → path), once it got that far.
    const std::optional<std::map<QString, QString>> &lastScan() const { return lastScan_; }
    /// When GitHub's repository list last came back.
    const std::optional<QDateTime> &lastNetworkCheck() const { return lastNetworkCheck_; }
    void setLastNetworkCheck(std::optional<QDateTime> when);
    /// The 15-minute refresh timer, once `startTimer` made it.
    const QTimer *refreshTimer() const { return timer_.get(); }

    /// The shared manifest as last read (or written).
    const std::optional<GitHub::ManifestFile> &manifest() const { return manifest_; }
    /// Takes `file` as the manifest last read, as a refresh that read it would.
    void setManifest(std::optional<GitHub::ManifestFile> file) { manifest_ = std::move(file); }
    /// Whether a refresh that reached GitHub lists the loose folders after it (the default);
    /// `--status` lists them itself, once.
    void setListsLooseFolders(bool on) { listsLooseFolders_ = on; }

private:
    /// Clears `refreshing` however a refresh ends.
    class Run;

    /// Starts a refresh now, or marks one to follow the running one.
    void startOrQueueRefresh(bool fetch);
    void finishRefresh(bool stamp);
    /// The notice a refresh leaves: `base` (offline, Claude-settings notes), then what is wrong
    /// with the projects folder, with auto-save's listening and with the settings file.
    std::optional<QString> noticeWith(std::optional<QString> base) const;

    Store &store_;
    FolderLocks &folderLocks_;
    RemoteRepos &remote_;
    GitProbes &probes_;
    RefreshPartners partners_;
    /// When GitHub's repository list last came back.
    std::optional<QDateTime> lastNetworkCheck_;
    /// The shared manifest as last read (or written).
    std::optional<GitHub::ManifestFile> manifest_;
    bool listsLooseFolders_ = true;
    /// The refresh timer.
    std::unique_ptr<QTimer> timer_;
    /// A refresh asked for while one ran: whether it fetches.
    std::optional<bool> pendingRefresh_;
    /// The last refresh's scan; none while it has not got that far.
    std::optional<std::map<QString, QString>> lastScan_;
    /// Why the last scan could not look inside the projects folder, for the notice.
    std::optional<QString> folderProblem_;
    /// Why auto-save can't hear Claude Code, as the last refresh found, for the notice.
    std::optional<QString> hearingProblem_;
    /// GitHub's repositories left out for one whose name differs only in capital letters, as
    /// (kept, left out), from the last list that came back.
    std::vector<std::pair<QString, QString>> namesLeftOut_;
    /// Why the last refresh left out a repository or a clone of one, for the notice.
    std::optional<QString> namesNote_;
    /// Which folders the last rebuild showed under their repository's new name, for the notice.
    std::optional<QString> renamedNote_;
    /// The notice the last refresh worked out before the folder's and the settings' sentences.
    std::optional<QString> noticeBase_;
};
