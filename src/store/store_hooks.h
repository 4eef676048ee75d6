#pragma once

// The store's calls into work that other subsystems own: Claude Code's turns and hook, Claude
// settings sharing, loose folders and the update check. Each is a function value that its
// subsystem fills in `StoreHooks::defaults()`; an empty one is skipped, so start-up and the
// refresh cycle run without it. Tests put recording ones in place.

#include "store/store_action.h"
#include "tools/github_models.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class Store;

struct StoreHooks {
    /// Start-up: listen for finished Claude Code turns.
    std::function<void(Store &)> listenForClaude;
    /// Start-up: add or remove the Claude Code Stop hook to match the auto-save switch.
    std::function<void(Store &, bool enabled)> installHook;

    /// Refresh, when GitHub's list came back: the Claude-settings repository among the owner's
    /// repositories (keyed by lower-cased name), or none.
    std::function<QCoro::Task<std::optional<RemoteRepo>>(std::map<QString, RemoteRepo> remote)> findClaudeRemote;
    /// Refresh: link the Claude settings into place; answers notes for the person.
    std::function<QCoro::Task<QStringList>(Store &)> linkClaude;
    /// Refresh: hand over Claude Code turns that arrived before the project list existed.
    std::function<void(Store &)> replayWaitingTurns;
    /// Refresh (online) and `--status`: list and measure the loose folders next to this scan.
    std::function<QCoro::Task<>(Store &, std::map<QString, QString> scanned)> refreshLooseFolders;
    /// The Claude-settings row's button.
    std::function<QCoro::Task<>(Store &, StoreAction action)> performClaude;
    /// Refresh (online): sync the Claude settings when that is due.
    std::function<QCoro::Task<>(Store &)> autoSyncClaudeSettings;
    /// Refresh: look for a newer release of the app.
    std::function<QCoro::Task<>(Store &, bool manual)> checkForUpdates;

    /// The hooks the app runs with.
    static StoreHooks defaults();
};
