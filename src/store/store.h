#pragma once

// Store: the state the window shows and the services share: the published fields, the row lists
// and the badge. It does no work of its own; the services beside it (see application.h) change it.
// It lives on the main thread, and every setter asserts so.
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
#include "store/project.h"
#include "store/project_group.h"
#include "store/store_action.h"
#include "store/store_auth.h"
#include "store/store_row.h"
#include "tools/git_identity.h"
#include "tools/github_models.h"
#include "update/release.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <filesystem>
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

    /// The key of the Claude-settings row: `apply`, `setState` and the project actions reach it by
    /// this key.
    static inline const QString claudeKey = ClaudeSettingsRow::key;

    /// Reads the settings; starts nothing (no timer, no child process, no hook change).
    explicit Store(QObject *parent = nullptr);

    /// The computer's name, else "another Mac". Goes into the commit messages of automatic
    /// saves and backups.
    QString macName() const;
    /// The projects folder as the settings hold it now.
    std::filesystem::path projectsFolder() const;
    /// `projectsFolder()` for the person to read, with the home folder written as "~".
    QString projectsFolderName() const;
    /// The owner as the settings hold it now; empty until one is chosen.
    QString owner() const;
    /// Who commits are made as where git knows no address: absent while no GitHub user is known.
    std::optional<Git::Identity> identity() const;

    /// Writes a status result into the row with `key`, unless an action owns the row (working).
    void apply(const LocalStatus &status, const QString &key);
    /// Sets the state of the row with `key`, also over working.
    void setState(RepoState state, const QString &key);

    /// Counts owner and projects-folder changes. Work begun under an older count drops its
    /// results, so nothing of a former owner or folder reaches the new one.
    std::uint64_t generation() const { return generation_; }
    /// Starts a new generation: work begun under the former one drops its results.
    void advanceGeneration();

    /// The signed-in GitHub user as last read; kept until a sign-in clears it.
    const std::optional<GitHubUser> &user() const { return user_; }
    void setUser(std::optional<GitHubUser> user);

    /// The project's folder, or none when its path is not safe inside the projects folder.
    std::optional<std::filesystem::path> folderOf(const Project &project) const;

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

    // Published fields.

    const std::vector<Project> &projects() const { return projects_; }
    void setProjects(std::vector<Project> projects);
    /// The Claude-settings row; none before the first list is built and once the projects are
    /// cleared (every clearing of the projects clears it too).
    const std::optional<ClaudeSettingsRow> &claudeSettings() const { return claudeSettings_; }
    void setClaudeSettings(std::optional<ClaudeSettingsRow> row);
    /// Changes the project list in place; the row lists follow.
    template <class Edit> void editProjects(Edit &&edit) {
        assertMainThread();
        edit(projects_);
        ++projectsRevision_;
        emit changed();
    }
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

    bool autoSave_;
    std::optional<QString> lastAutoSave_;

public:
    /// Demo data is showing; refreshes do nothing.
    bool isDemo = false;

private:
    /// The signed-in GitHub user, fetched once per sign-in.
    std::optional<GitHubUser> user_;

    struct RowLists {
        std::uint64_t revision = 0;
        std::vector<Project> local;
        std::vector<Row> localRows;
        std::vector<Row> notOnMacRows;
    };
    std::uint64_t generation_ = 0;

    /// Counts the changes of `projects_` and `claudeSettings_`; the row lists are valid for one
    /// count.
    std::uint64_t projectsRevision_ = 1;
    mutable RowLists rowLists_;
};
