#pragma once

// AutoSave: saves the projects Claude Code worked in. A finished turn notes the local projects it
// worked in, and a 15-second tick, alive only while something is noted, commits and pushes each
// one once Claude Code has been quiet in it long enough. Never pulls, never downloads; nothing
// while the store's `autoSave` is off. Reports through the rows and `lastAutoSave`. Owns the
// switch and Claude Code's Stop hook that follows it.

#include "claude/auto_save_queue.h"
#include "platform/claude_turn_listener.h"
#include "platform/clock.h"
#include "store/folder_locks.h"
#include "store/refresh_partners.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class Store;

class AutoSave final : public QObject, public ClaudeHearing {
    Q_OBJECT

public:
    /// Reads the quiet time and the longest wait from the settings; starts nothing. A save takes
    /// its turn on the project's folder in `folderLocks`.
    /// `matchHook`: brings Claude Code's Stop hook in line with the switch; none: the system's.
    AutoSave(Store &store, FolderLocks &folderLocks, Clock &clock, std::function<void(bool)> matchHook = {});

    /// Start-up: listens for Claude Code's turns and matches the Stop hook to the switch.
    void startUp();
    /// The auto-save switch, kept in the settings file; the Stop hook follows a change of it at once.
    void setAutoSave(bool on);

    /// Starts listening for finished Claude Code turns; each turn's folders reach
    /// `claudeFinishedTurn` on a later turn of the main loop. Once listening, nothing more.
    void listenForClaude();
    /// Listens again when `listenForClaude` found no place to listen; why auto-save still can't
    /// hear Claude Code, for the notice. None when it can, while auto-save is off, and before
    /// `listenForClaude`.
    std::optional<QString> hearClaude() override;
    /// Notes the local projects that lie in, or hold, one of the turn's absolute folders, and
    /// starts the tick. Before the project list exists the folders wait in `waitingDirs`.
    void claudeFinishedTurn(const QStringList &dirs);
    /// One tick: saves the due projects one after another, and ends the tick once the queue is
    /// empty.
    QCoro::Task<> runDueAutoSaves();
    /// Hands the folders that waited for the project list to `claudeFinishedTurn`.
    void replayWaitingTurns() override;

    /// The projects noted and when.
    const AutoSaveQueue &autoSaveQueue() const { return autoSaveQueue_; }
    /// The tick, alive only while the queue is not empty.
    const QTimer *autoSaveTimer() const { return autoSaveTimer_.get(); }
    /// Folders of Claude Code turns that arrived before the project list existed.
    const QStringList &waitingDirs() const { return waitingDirs_; }

private:
    /// Commits and pushes one due project, then checks it again from GitHub.
    QCoro::Task<> autoSaveProject(QString key);
    /// Starts the tick when something is queued and no tick runs.
    void startAutoSaveTick();
    /// Queues a due project again that an action owns, for a later tick.
    void noteAgain(const QString &key);

    Store &store_;
    FolderLocks &folderLocks_;
    Clock &clock_;
    std::function<void(bool)> matchHook_;
    AutoSaveQueue autoSaveQueue_;
    std::unique_ptr<QTimer> autoSaveTimer_;
    QStringList waitingDirs_;
    /// Where finished Claude Code turns arrive, once `listenForClaude` made it.
    std::unique_ptr<ClaudeTurnListener> claudeListener_;
};
