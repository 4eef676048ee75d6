/*
 * Gives every RefreshSteps step an empty body: no Claude remote, no notes, no hook or loose-folder
 * work. none() hands out one shared instance of these do-nothing steps.
 */
#include "store/refresh_steps.h"

void RefreshSteps::installHook(bool) {}

QCoro::Task<std::optional<RemoteRepo>> RefreshSteps::findClaudeRemote(std::map<QString, RemoteRepo>) {
    co_return std::nullopt;
}

QCoro::Task<QStringList> RefreshSteps::linkClaude() { co_return QStringList(); }

QCoro::Task<> RefreshSteps::refreshLooseFolders(std::map<QString, QString>) { co_return; }

QCoro::Task<> RefreshSteps::autoSyncClaudeSettings() { co_return; }

QCoro::Task<> RefreshSteps::checkForUpdates(bool) { co_return; }

RefreshSteps &RefreshSteps::none() {
    static RefreshSteps steps;
    return steps;
}
