#include "store/application.h"

#include "claude/hook_installer.h"

Application::Application() : Application(Outside{}) {}

Application::Application(Outside outside)
    : updates_(store_, *outside.releases), signIn_(store_, *outside.gitInstaller),
      autoSave_(store_, folderLocks_, *outside.clock), demo_(store_),
      claudeSettings_(store_, folderLocks_, remote_, outside.claudeActions),
      refreshCycle_(store_, folderLocks_, remote_, *outside.probes,
                    outside.steps ? *outside.steps : static_cast<RefreshSteps &>(*this)) {
    // Bound to the cycle: a request made after it is gone reaches nothing.
    QObject::connect(&signIn_, &GitHubSignIn::refreshRequested, &refreshCycle_, &RefreshCycle::requestRefresh);
    QObject::connect(&looseFolders_, &LooseFolders::refreshRequested, &refreshCycle_, &RefreshCycle::requestRefresh);
}

void Application::listenForClaude() { autoSave_.listenForClaude(); }

std::optional<QString> Application::hearClaude() { return autoSave_.hearClaude(); }

void Application::installHook(bool enabled) { HookInstaller::set(enabled); }

QCoro::Task<std::optional<RemoteRepo>> Application::findClaudeRemote(std::map<QString, RemoteRepo> remote) {
    return ClaudeSettings::findClaudeRemote(std::move(remote));
}

QCoro::Task<QStringList> Application::linkClaude() { return claudeSettings_.linkClaude(); }

void Application::replayWaitingTurns() { autoSave_.replayWaitingTurns(); }

QCoro::Task<> Application::refreshLooseFolders(std::map<QString, QString> scanned) {
    return looseFolders_.refreshLooseFolders(std::move(scanned));
}

QCoro::Task<> Application::autoSyncClaudeSettings() { return claudeSettings_.autoSyncClaudeSettings(); }

QCoro::Task<> Application::checkForUpdates(bool manual) { return updates_.checkForUpdates(manual); }

Application &Application::shared() {
    // Never destroyed: it lives as long as the process.
    static Application *app = new Application;
    return *app;
}
