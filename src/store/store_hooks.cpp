#include "store/store_hooks.h"

#include "claude/claude_config.h"
#include "claude/hook_installer.h"
#include "store/loose_folders.h"
#include "store/store.h"

namespace {

QCoro::Task<> looseFolders(Store &store, std::map<QString, QString> scanned) {
    LooseFolders loose(store);
    co_await loose.refreshLooseFolders(std::move(scanned));
}

QCoro::Task<> updates(Store &store, bool manual) { co_await store.checkForUpdates(manual); }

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
    hooks.checkForUpdates = updates;
    return hooks;
}
