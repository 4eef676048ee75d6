#pragma once

// Store: the one object that holds everything the window shows and everything the app remembers
// between refreshes. It lives on the main thread; its asynchronous operations run there too and
// only await work that runs elsewhere.
//
// A published field is private, read through its getter and written only through its setter,
// which emits `changed()` after every assignment, also of an equal value, so the window and the
// tray icon always redraw from the latest values. Unpublished fields change silently; the public
// ones among them are plain members. A few settings live in the settings file rather than in
// fields (the projects folder, the owner); every read of them is served from
// the one in-memory settings object (`Defaults::shared()`), which reads the file again only when
// it changed on disk.
//
//     Store &store = Application::shared().store();
//     QObject::connect(&store, &Store::changed, view, [view] { view->redraw(); });
//     store.setShowNotOnMac(true);   // emits changed()
//     int badge = store.needsCount();
//
// The row lists (`local`, `localRows`, `notOnMacRows`) are worked out once per change of the
// project list or the Claude-settings row: every change of them goes through `setProjects`,
// `editProjects` or `setClaudeSettings`.

#include "backup/loose_folder.h"
#include "store/claude_settings_row.h"
#include "store/folder_locks.h"
#include "store/project.h"
#include "store/project_group.h"
#include "store/store_action.h"
#include "store/store_auth.h"
#include "store/store_hooks.h"
#include "store/store_probes.h"
#include "store/store_row.h"
#include "tools/git_identity.h"
#include "tools/github_models.h"
#include "tools/manifest.h"
#include "update/release.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Store final : public QObject {
    Q_OBJECT

public:
    using Auth = StoreAuth;
    using Row = StoreRow;
    using Action = StoreAction;

    /// The key of the Claude-settings row: `perform`, `recheck`, `apply` and `setState` reach it
    /// by this key.
    static inline const QString claudeKey = ClaudeSettingsRow::key;

    /// Reads the settings; starts nothing (no timer, no child process, no hook change).
    explicit Store(QObject *parent = nullptr);

    /// The running app's version (Info.ini's CFBundleShortVersionString), else "dev".
    static QString version();
    /// The computer's name, else "another Mac". Goes into the commit messages of automatic
    /// saves and backups.
    QString macName() const;
    /// The projects folder as the settings hold it now.
    std::filesystem::path documents() const;
    /// Who commits are made as where git knows no address: absent while no GitHub user is known.
    std::optional<Git::Identity> identity() const;

    /// Writes a status result into the row with `key`, unless an action owns the row (working).
    void apply(const LocalStatus &status, const QString &key);
    /// Sets the state of the row with `key`, also over working.
    void setState(RepoState state, const QString &key);
    /// Adds locations of projects on GitHub that the shared manifest lacks, in one commit. Does
    /// nothing before a manifest was read once.
    QCoro::Task<> recordNewLocations(std::map<QString, QString> locations);

    // Start-up and the refresh cycle.

    /// The app's start-up (never a command-line mode's): offers the login item once, reads its
    /// state, starts listening for Claude Code turns, matches the hook to `autoSave`, starts a
    /// first refresh and the 15-minute refresh timer.
    void start();
    /// Registers the login item once, from an `installed` copy only, and remembers the offer.
    static void offerLoginItem(bool installed, const std::optional<QString> &executable);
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
    /// Makes `login` the owner and forgets everything of the former one, then refreshes.
    void chooseOwner(const QString &login);
    /// Forgets the owner, so that the next refresh asks for one.
    void changeOwner();
    /// Asks for a new projects folder; a refused one shows why and changes nothing.
    void chooseProjectsFolder();
    /// Counts owner and projects-folder changes. Work begun under an older count drops its
    /// results, so nothing of a former owner or folder reaches the new one.
    std::uint64_t generation() const { return generation_; }
    /// What the person must know about the settings file in this run (set aside because it could
    /// not be read, or a change that could not be saved); none when all is well.
    std::optional<QString> settingsNote() const;

    /// Replaces `projects` from `remote`, the scan (project key → relative path) and the
    /// manifest; rows keep their states where they still apply. A project found nowhere else
    /// whose name is that of an `unreadable` folder (one whose git data cannot be read) is shown
    /// there, on this computer, for its status check to say what is wrong.
    void rebuild(const std::map<QString, QString> &scanned, const std::vector<QString> &unreadable = {});
    /// Checks every local project that no action owns, at most six at once; each result is
    /// applied as soon as it arrives.
    QCoro::Task<> checkStatuses(bool fetch);
    /// The most status checks that run at once.
    static constexpr int maxStatusChecks = 6;

    /// The signed-in GitHub user as last read; kept until a sign-in clears it.
    const std::optional<GitHubUser> &user() const { return user_; }
    void setUser(std::optional<GitHubUser> user);
    /// When GitHub's repository list last came back.
    const std::optional<QDateTime> &lastNetworkCheck() const { return lastNetworkCheck_; }
    void setLastNetworkCheck(std::optional<QDateTime> when);
    /// The 15-minute refresh timer, once `start` made it.
    const QTimer *refreshTimer() const { return timer_.get(); }

    /// The work of other subsystems that start-up and the refresh call.
    StoreHooks hooks = StoreHooks::defaults();
    /// git as the refresh cycle sees it.
    StoreProbes probes = StoreProbes::system();

    /// The project's folder, or none when its path is not safe inside the projects folder.
    std::optional<std::filesystem::path> folderOf(const Project &project) const;

    /// Registers or unregisters the app as opened at login. A failure shows "Couldn't change
    /// Open at Login: " and the reason in `notice`; `launchAtLogin` then shows the real state.
    void setLaunchAtLogin(bool on);
    /// Shows `text` as the header's flash line; it goes 5 seconds later unless something else
    /// has replaced it.
    void showFlash(const QString &text);

    // Row lists, worked out from `projects` once per change of it; a reference stays valid only
    // until the next change.

    /// The local projects in trouble or needing an action, then the other local projects; each
    /// run in `projects` order.
    const std::vector<Project> &local() const;
    /// The rows of the main list: the Claude-settings row, then the urgent rows, then the rest.
    /// A group holds its parts that are not on this computer too.
    const std::vector<Row> &localRows() const;
    /// The rows of projects not on this computer whose top folder holds no local project.
    const std::vector<Row> &notOnMacRows() const;
    /// The badge: rows of `localRows` that need an action; the Claude-settings row only while
    /// its automatic sync is off.
    int needsCount() const;

    /// The grouping rule: rows of `projects` in Finder order of their paths.
    static std::vector<Row> rows(const std::vector<Project> &projects);

    // Project actions. A row goes working(text) → checking → its fresh state, or → checking →
    // failed(sentence); only the action that set working changes the row again. An action's git
    // work waits its turn in `folderLocks`, so it never runs beside a status check of the same
    // folder.

    /// One action on one project. Nothing happens for an unknown key or a row another action owns.
    QCoro::Task<> perform(Action action, QString key);
    /// A group's button: every part when none is here (downloads), else the local parts that need
    /// an action; one at a time.
    QCoro::Task<> perform(ProjectGroup group);
    /// "Sync all": every local row that needs an action, one at a time; never downloads.
    QCoro::Task<> syncAll();
    /// "Check again": a fresh state, fetched from GitHub, for a local row no action owns.
    QCoro::Task<> recheck(QString key);
    /// "Check again" on each local part of the group, one at a time.
    QCoro::Task<> recheck(ProjectGroup group);
    /// Shows or hides the group's parts.
    void toggleExpanded(const ProjectGroup &group);
    /// Shows the project's folder (the settings clone) in the file manager.
    void showInFinder(const Project &project);
    void showInFinder(const ClaudeSettingsRow &row);
    /// Opens the repository's page; only an https address is opened.
    void openOnGitHub(const Project &project);
    void openOnGitHub(const ClaudeSettingsRow &row);

    /// Asks for a refresh (`fetch`: from GitHub too); a successful sign-in or backup asks through
    /// it. Connected to the refresh, which keeps a request that comes while one runs.
    std::function<void(bool fetch)> onRefreshRequested;

    // Published fields.

    const std::vector<Project> &projects() const { return projects_; }
    void setProjects(std::vector<Project> projects);
    /// The Claude-settings row; none before the first list is built and once the projects are
    /// cleared (every clearing of the projects clears it too).
    const std::optional<ClaudeSettingsRow> &claudeSettings() const { return claudeSettings_; }
    void setClaudeSettings(std::optional<ClaudeSettingsRow> row);
    const Auth &auth() const { return auth_; }
    void setAuth(Auth auth);
    bool signingIn() const { return signingIn_; }
    void setSigningIn(bool on);
    const std::optional<QString> &signInCode() const { return signInCode_; }
    void setSignInCode(std::optional<QString> code);
    bool codeCopied() const { return codeCopied_; }
    void setCodeCopied(bool on);
    bool updating() const { return updating_; }
    void setUpdating(bool on);
    const std::vector<LooseFolder> &looseFolders() const { return looseFolders_; }
    void setLooseFolders(std::vector<LooseFolder> folders);
    bool showLoose() const { return showLoose_; }
    void setShowLoose(bool on);
    const std::optional<QString> &updateError() const { return updateError_; }
    void setUpdateError(std::optional<QString> text);
    const std::optional<QString> &signInError() const { return signInError_; }
    void setSignInError(std::optional<QString> text);
    bool gitMissing() const { return gitMissing_; }
    void setGitMissing(bool on);
    bool refreshing() const { return refreshing_; }
    void setRefreshing(bool on);
    bool bulkRunning() const { return bulkRunning_; }
    void setBulkRunning(bool on);
    const std::optional<QDateTime> &lastChecked() const { return lastChecked_; }
    void setLastChecked(std::optional<QDateTime> when);
    const std::optional<QString> &notice() const { return notice_; }
    void setNotice(std::optional<QString> text);
    const std::optional<GitHub::Release> &update() const { return update_; }
    void setUpdate(std::optional<GitHub::Release> release);
    const std::optional<QString> &flash() const { return flash_; }
    void setFlash(std::optional<QString> text);
    bool showNotOnMac() const { return showNotOnMac_; }
    void setShowNotOnMac(bool on);
    const std::set<QString> &expandedGroups() const { return expandedGroups_; }
    void setExpandedGroups(std::set<QString> ids);
    bool launchAtLogin() const { return launchAtLogin_; }
    /// Records what the login item's state is; `setLaunchAtLogin` changes the login item itself.
    void setLaunchAtLoginState(bool on);
    bool autoSyncClaude() const { return autoSyncClaude_; }
    /// Also stores the value in the settings file.
    void setAutoSyncClaude(bool on);
    const std::vector<GitHub::Account> &accounts() const { return accounts_; }
    void setAccounts(std::vector<GitHub::Account> accounts);
    bool needsOwner() const { return needsOwner_; }
    void setNeedsOwner(bool on);
    bool autoSave() const { return autoSave_; }
    /// Also stores the value in the settings file.
    void setAutoSave(bool on);
    const std::optional<QString> &lastAutoSave() const { return lastAutoSave_; }
    void setLastAutoSave(std::optional<QString> text);

signals:
    /// A published field was assigned.
    void changed();

public:
    /// Asserts that the caller runs on the store's thread, the main one.
    void assertMainThread() const;

private:
    template <class T, class V> void publish(T &field, V &&value) {
        assertMainThread();
        field = std::forward<V>(value);
        emit changed();
    }
    /// Changes the project list in place; the row lists follow.
    template <class Edit> void editProjects(Edit &&edit) {
        assertMainThread();
        edit(projects_);
        ++projectsRevision_;
        emit changed();
    }
    void updateRowLists() const;

    // The fields, in their fixed order.
    std::vector<Project> projects_;
    std::optional<ClaudeSettingsRow> claudeSettings_;
    Auth auth_ = Auth::unknown();
    bool signingIn_ = false;
    std::optional<QString> signInCode_;
    bool codeCopied_ = false;
    bool updating_ = false;
    std::vector<LooseFolder> looseFolders_;
    bool showLoose_ = false;
    std::optional<QString> updateError_;
    std::optional<QString> signInError_;
    bool gitMissing_ = false;
    bool refreshing_ = false;
    bool bulkRunning_ = false;
    std::optional<QDateTime> lastChecked_;
    std::optional<QString> notice_;
    std::optional<GitHub::Release> update_;
    std::optional<QString> flash_;
    bool showNotOnMac_ = false;
    std::set<QString> expandedGroups_;
    bool launchAtLogin_ = false;
    bool autoSyncClaude_;
    std::vector<GitHub::Account> accounts_;
    bool needsOwner_ = false;

public:
    /// The Claude-settings repository found on GitHub.
    std::optional<RemoteRepo> claudeRemote;

private:
    bool autoSave_;
    std::optional<QString> lastAutoSave_;

public:
    /// Demo data is showing; refreshes do nothing.
    bool isDemo = false;

private:
    /// The signed-in GitHub user, fetched once per sign-in.
    std::optional<GitHubUser> user_;

public:
    /// The owner's repositories that are not archived, by lower-cased name.
    std::map<QString, RemoteRepo> remote;
    /// The shared manifest as last read (or written).
    std::optional<GitHub::ManifestFile> manifest;
    /// Git runs one command at a time in a project folder: status checks and actions take turns.
    FolderLocks folderLocks;

private:
    /// When GitHub's repository list last came back.
    std::optional<QDateTime> lastNetworkCheck_;
    /// The refresh timer.
    std::unique_ptr<QTimer> timer_;

    struct RowLists {
        std::uint64_t revision = 0;
        std::vector<Project> local;
        std::vector<Row> localRows;
        std::vector<Row> notOnMacRows;
    };
    /// Clears `refreshing` however a refresh ends.
    class RefreshRun;
    /// A refresh asked for while one ran: whether it fetches.
    std::optional<bool> pendingRefresh_;
    std::uint64_t generation_ = 0;
    /// Why the last scan could not look inside the projects folder, for the notice.
    std::optional<QString> folderProblem_;
    /// The notice the last refresh worked out before the folder's and the settings' sentences.
    std::optional<QString> noticeBase_;
    /// Starts a refresh now, or marks one to follow the running one.
    void startOrQueueRefresh(bool fetch);
    /// The notice a refresh leaves: `base` (offline, Claude-settings notes), then what is wrong
    /// with the projects folder and with the settings file.
    std::optional<QString> noticeWith(std::optional<QString> base) const;
    void finishRefresh(bool stamp);

    /// Counts the changes of `projects_` and `claudeSettings_`; the row lists are valid for one
    /// count.
    std::uint64_t projectsRevision_ = 1;
    mutable RowLists rowLists_;
};
