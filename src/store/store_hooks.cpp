#include "store/store_hooks.h"

#include "claude/claude_config.h"
#include "claude/hook_installer.h"
#include "store/application.h"
#include "store/store.h"

namespace {

QCoro::Task<> looseFolders(Store &store, std::map<QString, QString> scanned) {
    co_await store.refreshLooseFolders(std::move(scanned));
}

QCoro::Task<> claudeSync(Store &store) { co_await store.autoSyncClaudeSettings(); }

/// The refresh's linking passes over the clone while a Claude-settings action holds it: that
/// action links when its git work is done.
QStringList linkUnlessBusy(Store &store) {
    const ClaudeConfig config = ClaudeConfig::shared();
    if (store.folderLocks.busy(config.repoDir())) return {};
    return config.link();
}

} // namespace

StoreHooks StoreHooks::defaults() {
    // Each subsystem sets its own members here as it arrives; the others stay empty.
    StoreHooks hooks;
    hooks.listenForClaude = [](Store &store) { store.listenForClaude(); };
    hooks.installHook = [](Store &, bool enabled) { HookInstaller::set(enabled); };
    hooks.replayWaitingTurns = [](Store &store) { store.replayWaitingTurns(); };
    hooks.findClaudeRemote = ClaudeConfig::findRemote;
    hooks.linkClaude = linkUnlessBusy;
    hooks.autoSyncClaudeSettings = claudeSync;
    hooks.refreshLooseFolders = looseFolders;
    // The process's own updates; an application wires its store to its own.
    hooks.checkForUpdates = [](Store &, bool manual) {
        return Application::shared().updates().checkForUpdates(manual);
    };
    return hooks;
}
