#pragma once

// The services a refresh hands work to, each by its own narrow interface, so that a test can
// watch or replace one of them. A partner left out is a step the refresh skips.

#include "store/list_scope.h"
#include "tools/github_models.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

/// The Claude settings' part in a refresh.
class ClaudeSettingsRefresh {
public:
    virtual ~ClaudeSettingsRefresh() = default;
    /// When GitHub's list came back: the settings repository among the owner's repositories
    /// (keyed by lower-cased name), or none.
    virtual QCoro::Task<std::optional<RemoteRepo>> findClaudeRemote(std::map<QString, RemoteRepo> remote) = 0;
    /// Links the Claude settings into place; answers notes for the person.
    virtual QCoro::Task<QStringList> linkClaude() = 0;
    /// Online: syncs the Claude settings when that is due.
    virtual QCoro::Task<> autoSyncClaudeSettings() = 0;
};

/// Auto-save's part in a refresh: hearing Claude Code's turns.
class ClaudeHearing {
public:
    virtual ~ClaudeHearing() = default;
    /// Listens again when start-up could not; why auto-save can't hear Claude Code, or none.
    virtual std::optional<QString> hearClaude() = 0;
    /// Hands over the turns that arrived before the project list existed.
    virtual void replayWaitingTurns() = 0;
};

/// The loose folders' part in a refresh that reached GitHub.
class LooseFolderListing {
public:
    virtual ~LooseFolderListing() = default;
    /// Lists and measures the loose folders of `scope`'s folder next to its scan (project key →
    /// relative path); keeps nothing once `scope` is stale.
    virtual QCoro::Task<> refreshLooseFolders(ListScope scope, std::map<QString, QString> scanned) = 0;
};

/// The update check at the end of a refresh.
class UpdateCheck {
public:
    virtual ~UpdateCheck() = default;
    /// Looks for a newer release of the app; `manual`: the person asked.
    virtual QCoro::Task<> checkForUpdates(bool manual) = 0;
};

/// Who takes each of the refresh's hand-overs; none: that step is skipped.
struct RefreshPartners {
    ClaudeSettingsRefresh *claude = nullptr;
    ClaudeHearing *hearing = nullptr;
    LooseFolderListing *looseFolders = nullptr;
    UpdateCheck *updates = nullptr;
};
