#include "store/store_hooks.h"

#include "claude/claude_config.h"
#include "claude/hook_installer.h"
#include "store/store.h"

namespace {

QCoro::Task<> looseFolders(Store &store, std::map<QString, QString> scanned) {
    co_await store.refreshLooseFolders(std::move(scanned));
}

QCoro::Task<> updates(Store &store, bool manual) { co_await store.checkForUpdates(manual); }

} // namespace

StoreHooks StoreHooks::defaults() {
    // Each subsystem sets its own members here as it arrives; the others stay empty.
    StoreHooks hooks;
    hooks.listenForClaude = [](Store &store) { store.listenForClaude(); };
    hooks.installHook = [](Store &, bool enabled) { HookInstaller::set(enabled); };
    hooks.linkClaude = [](Store &) { return ClaudeConfig::shared().link(); };
    hooks.replayWaitingTurns = [](Store &store) { store.replayWaitingTurns(); };
    hooks.refreshLooseFolders = looseFolders;
    hooks.checkForUpdates = updates;
    return hooks;
}
