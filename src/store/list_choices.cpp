/*
 * Carries out the person's choice of owner or projects folder. Each method stores the new setting,
 * then advances the store's generation so that work begun under the former choice finds its scope
 * stale, then asks the refresh cycle for a new pass. Choosing an owner or a folder also empties
 * the projects, the Claude-settings row and the loose folders left from before.
 */
#include "store/list_choices.h"

#include "platform/byte_text.h"
#include "platform/projects_folder.h"
#include "store/refresh_cycle.h"
#include "store/store.h"
#include "tools/github_owner.h"

#include <QDir>

ListChoices::ListChoices(Store &store, RefreshCycle &refresh) : store_(store), refresh_(refresh) {}

void ListChoices::chooseOwner(const QString &login) {
    GitHub::setOwner(login);
    store_.advanceGeneration();
    store_.set(&StoreFields::needsOwner, false);
    refresh_.forgetOwner();
    store_.setProjects({});
    store_.setClaudeSettings(std::nullopt);
    store_.set(&StoreFields::looseFolders, {});
    refresh_.requestRefresh(true);
}

void ListChoices::changeOwner() {
    GitHub::setOwner(std::nullopt);
    store_.advanceGeneration();
    refresh_.requestRefresh(false);
}

void ListChoices::useProjectsFolder(const std::filesystem::path &picked) {
    // A refused folder shows its reason both as a flash and as the notice, and no setting or list
    // changes.
    if (const std::optional<QString> problem = ProjectsFolder::problem(picked)) {
        store_.showFlash(*problem);
        store_.set(&StoreFields::notice, *problem);
        return;
    }

    auto standardized = [](const std::filesystem::path &p) { return QDir::cleanPath(ByteText::fromPath(p)); };
    // The paths are compared after QDir::cleanPath, so picking the default folder spelled with a
    // trailing slash clears the setting instead of storing a path.
    if (standardized(picked) == standardized(ProjectsFolder::defaultPath()))
        ProjectsFolder::set(std::nullopt);
    else
        ProjectsFolder::set(picked);
    store_.advanceGeneration();

    store_.setProjects({});
    store_.setClaudeSettings(std::nullopt);
    store_.set(&StoreFields::looseFolders, {});
    refresh_.forgetFolder();
    store_.showFlash(QStringLiteral("Local projects folder: ") + ProjectsFolder::display(ProjectsFolder::path()));
    refresh_.requestRefresh(false);
}
