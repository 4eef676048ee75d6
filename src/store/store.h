#pragma once

// Store: the state the window shows and the services share: the published fields, the row lists
// and the badge. It does no work of its own; the services beside it (see application.h) change it.
// It lives on the main thread, and every mutator asserts so.
//
// The published fields (`StoreFields`) are read through `fields()` and assigned one at a time
// through `set`, which emits `changed()`; the project rows and the two switches that are also
// settings have setters of their own. A few settings live in the settings file rather than in
// fields (the projects folder, the owner); every read of them is served from the one in-memory
// settings object (`Defaults::shared()`), which reads the file again only when it changed on disk.
// Work reads them once, with the generation, as a `ListScope` (`scope()`), and hands that down.
//
//     Store &store = Application::shared().store();
//     QObject::connect(&store, &Store::changed, view, [view] { view->redraw(); });
//     store.set(&StoreFields::showNotOnMac, true);   // emits changed()
//     int badge = store.needsCount();
//
// The row lists (`local`, `localRows`, `notOnMacRows`) are worked out once per change of the
// project list or the Claude-settings row: every change of them goes through `setProjects`,
// `editProjects` or `setClaudeSettings`.

#include "store/claude_settings_row.h"
#include "store/list_scope.h"
#include "store/project.h"
#include "store/store_action.h"
#include "store/store_auth.h"
#include "store/store_fields.h"
#include "store/store_row.h"
#include "tools/git_identity.h"
#include "tools/github_models.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <vector>

class Store final : public QObject {
    Q_OBJECT

public:
    using Auth = StoreAuth;
    using Row = StoreRow;

    /// The key of the Claude-settings row: `apply`, `setState` and the project actions reach it by
    /// this key.
    static inline const QString claudeKey = ClaudeSettingsRow::key;

    /// Reads the settings; starts nothing (no timer, no child process, no hook change).
    explicit Store(QObject *parent = nullptr);

    /// The computer's name, else "another computer". Goes into the commit messages of automatic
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

    /// The owner, the projects folder and the generation as they are now, read once: work takes
    /// it when it starts and hands it down (see list_scope.h).
    ListScope scope() const;
    /// The generation alone, for work that needs neither the owner nor the folder.
    Generation currentGeneration() const { return Generation(generation_, generation_); }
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

    /// The published fields besides the project rows, read-only; `set` assigns them.
    const StoreFields &fields() const { return fields_; }
    /// Assigns one published field and emits `changed()`, also for an equal value, so the window
    /// and the tray icon always redraw from the latest values:
    ///
    ///     store.set(&StoreFields::notice, QStringLiteral("Can't reach GitHub right now."));
    template <class T> void set(T StoreFields::*field, std::type_identity_t<T> value) {
        assertMainThread();
        fields_.*field = std::move(value);
        emit changed();
    }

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
    /// Published at once, and stored in the settings file off the main thread.
    bool autoSyncClaude() const { return autoSyncClaude_; }
    void setAutoSyncClaude(bool on);
    /// Published at once, and stored in the settings file off the main thread.
    bool autoSave() const { return autoSave_; }
    void setAutoSave(bool on);

    /// Asserts that the caller runs on the store's thread, the main one.
    void assertMainThread() const;

signals:
    /// A published field, the project rows or one of the two switches was assigned.
    void changed();

private:
    void updateRowLists() const;

    StoreFields fields_;
    std::vector<Project> projects_;
    std::optional<ClaudeSettingsRow> claudeSettings_;
    bool autoSyncClaude_;
    bool autoSave_;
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
