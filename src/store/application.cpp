#include "store/application.h"

Application::Application() : Application(Outside{}) {}

Application::Application(Outside outside)
    : updates_(store_, *outside.releases), signIn_(store_, *outside.gitInstaller), autoSave_(store_, *outside.clock),
      demo_(store_), refreshCycle_(store_, store_.folderLocks, *outside.probes),
      claudeSettings_(store_, outside.claudeActions) {
    // The refresh and the row actions reach these services through the store's hooks.
    StoreHooks &hooks = store_.hooks;
    hooks.checkForUpdates = [this](Store &, bool manual) { return updates_.checkForUpdates(manual); };
    hooks.listenForClaude = [this](Store &) { autoSave_.listenForClaude(); };
    hooks.replayWaitingTurns = [this](Store &) { autoSave_.replayWaitingTurns(); };
    hooks.refreshLooseFolders = [this](Store &, std::map<QString, QString> scanned) {
        return looseFolders_.refreshLooseFolders(std::move(scanned));
    };
    hooks.performClaude = [this](Store &, StoreAction action) { return claudeSettings_.performClaude(action); };
    hooks.autoSyncClaudeSettings = [this](Store &) { return claudeSettings_.autoSyncClaudeSettings(); };
    hooks.linkClaude = [this](Store &) { return claudeSettings_.linkClaude(); };
    QObject::connect(&signIn_, &GitHubSignIn::refreshRequested, &store_, [this](bool fetch) {
        if (store_.onRefreshRequested) store_.onRefreshRequested(fetch);
    });
}

Application &Application::shared() {
    // Never destroyed: it lives as long as the process.
    static Application *app = new Application;
    return *app;
}
