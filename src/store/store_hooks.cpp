#include "store/store_hooks.h"

#include "claude/hook_installer.h"
#include "store/application.h"
#include "store/claude_settings.h"
#include "store/loose_folders.h"
#include "store/store.h"

namespace {

// The services keep nothing of their own between calls, so a store without an application gets
// one made for each call.

QCoro::Task<> looseFolders(Store &store, std::map<QString, QString> scanned) {
    LooseFolders loose(store);
    co_await loose.refreshLooseFolders(std::move(scanned));
}

QCoro::Task<> claudeAction(Store &store, StoreAction action) {
    ClaudeSettings claude(store);
    co_await claude.performClaude(action);
}

QCoro::Task<> claudeSync(Store &store) {
    ClaudeSettings claude(store);
    co_await claude.autoSyncClaudeSettings();
}

QCoro::Task<QStringList> claudeLink(Store &store) {
    ClaudeSettings claude(store);
    const QStringList notes = co_await claude.linkClaude();
    co_return notes;
}

} // namespace

StoreHooks StoreHooks::defaults() {
    // Each subsystem sets its own members here as it arrives; the others stay empty. The services
    // are the process's own; an application wires its store to its own services.
    StoreHooks hooks;
    hooks.listenForClaude = [](Store &) { Application::shared().autoSave().listenForClaude(); };
    hooks.installHook = [](Store &, bool enabled) { HookInstaller::set(enabled); };
    hooks.replayWaitingTurns = [](Store &) { Application::shared().autoSave().replayWaitingTurns(); };
    hooks.findClaudeRemote = ClaudeSettings::findClaudeRemote;
    hooks.linkClaude = claudeLink;
    hooks.performClaude = claudeAction;
    hooks.autoSyncClaudeSettings = claudeSync;
    hooks.refreshLooseFolders = looseFolders;
    hooks.checkForUpdates = [](Store &, bool manual) {
        return Application::shared().updates().checkForUpdates(manual);
    };
    return hooks;
}
