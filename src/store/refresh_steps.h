#pragma once

// What start-up and the refresh hand to other services: Claude Code's turns and hook, the Claude
// settings, the loose folders and the update check. The application answers with its services;
// every step of this base does nothing, so a refresh cycle runs without them and a test overrides
// only the steps it watches.

#include "tools/github_models.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class RefreshSteps {
public:
    virtual ~RefreshSteps() = default;

    /// Start-up: listen for finished Claude Code turns.
    virtual void listenForClaude() {}
    /// Refresh: listen again when start-up could not; why auto-save can't hear Claude Code, for
    /// the notice, or none.
    virtual std::optional<QString> hearClaude() { return std::nullopt; }
    /// Start-up: add or remove the Claude Code Stop hook to match the auto-save switch.
    virtual void installHook(bool enabled);

    /// Refresh, when GitHub's list came back: the Claude-settings repository among the owner's
    /// repositories (keyed by lower-cased name), or none.
    virtual QCoro::Task<std::optional<RemoteRepo>> findClaudeRemote(std::map<QString, RemoteRepo> remote);
    /// Refresh: link the Claude settings into place; answers notes for the person.
    virtual QCoro::Task<QStringList> linkClaude();
    /// Refresh: hand over Claude Code turns that arrived before the project list existed.
    virtual void replayWaitingTurns() {}
    /// Refresh (online): list and measure the loose folders next to this scan.
    virtual QCoro::Task<> refreshLooseFolders(std::map<QString, QString> scanned);
    /// Refresh (online): sync the Claude settings when that is due.
    virtual QCoro::Task<> autoSyncClaudeSettings();
    /// Refresh: look for a newer release of the app.
    virtual QCoro::Task<> checkForUpdates(bool manual);

    /// Steps that all do nothing.
    static RefreshSteps &none();
};
