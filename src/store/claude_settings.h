#pragma once

// ClaudeSettings: the Claude-settings row's home — the row as a rebuild makes it, its button
// (setting this computer up from GitHub or as the first one, keeping the clone in step), the
// automatic sync after a refresh, and the refresh's Claude steps: finding the settings repository
// and linking the settings into place. The window's button reaches `perform` directly.
//
// An action holds the clone's folder lock from start to end, so the row's status check waits for
// it and the refresh's own linking passes over the clone meanwhile.

#include "store/claude_settings_row.h"
#include "store/folder_locks.h"
#include "store/refresh_partners.h"
#include "store/remote_repos.h"
#include "store/store_action.h"
#include "tools/github_models.h"

#include <QCoroTask>
#include <QStringList>

#include <map>
#include <optional>

class Store;

class ClaudeSettings final : public ClaudeSettingsRefresh {
public:
    /// `folderLocks`: where the clone's turns are taken. `remote`: the owner's repositories, read
    /// for the settings repository and read again after publishing it.
    ClaudeSettings(Store &store, FolderLocks &folderLocks, RemoteRepos &remote);
    ClaudeSettings(const ClaudeSettings &) = delete;
    ClaudeSettings &operator=(const ClaudeSettings &) = delete;

    /// The row a rebuild shows, from the row shown before (`old`), the settings repository GitHub
    /// listed (`remote`, none: not known) and the owner. An action under way keeps the row; a
    /// clone not set up is not on this computer; a set-up clone keeps its state, or is checked.
    static ClaudeSettingsRow rebuiltRow(const std::optional<ClaudeSettingsRow> &old,
                                        const std::optional<RemoteRepo> &remote, const QString &owner);

    /// The row's button, whatever it said: sync the clone, else set this computer up from the
    /// settings repository on GitHub, else publish this computer's settings as a new private
    /// repository; `action` picks only the words the row shows meanwhile. The row goes working →
    /// checking → its fresh state or failed. Nothing happens without the row or while an action
    /// owns it.
    QCoro::Task<> perform(StoreAction action);
    /// After a refresh that reached GitHub, with automatic sync on: syncs a clone whose row needs
    /// an action, or sets this computer up when the settings repository is known. Never publishes.
    QCoro::Task<> autoSyncClaudeSettings() override;
    /// Turns the automatic sync on or off; the choice is kept in the settings file.
    void setAutoSync(bool on);

    /// The refresh, when GitHub's list came back: the settings repository among the owner's
    /// repositories (keyed by lower-cased name), or none.
    QCoro::Task<std::optional<RemoteRepo>> findClaudeRemote(std::map<QString, RemoteRepo> remote) override;
    /// The refresh: links the Claude settings into place off the main thread; answers notes for
    /// the person. Passes over a clone that an action holds: that action links when its git work
    /// is done.
    QCoro::Task<QStringList> linkClaude() override;

private:
    Store &store_;
    FolderLocks &folderLocks_;
    RemoteRepos &remote_;
};
