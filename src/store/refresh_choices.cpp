// The person's choices that change what the list is about: the owner and the projects folder.
// Each starts a new generation, so a refresh still running for the former choice drops its
// results instead of mixing them into the new list.

#include "store/refresh_cycle.h"

#include "platform/byte_text.h"
#include "platform/projects_folder.h"
#include "store/store.h"
#include "tools/github_owner.h"

#include <QDir>

void RefreshCycle::chooseOwner(const QString &login) {
    GitHub::setOwner(login);
    store_.advanceGeneration();
    store_.set(&StoreFields::needsOwner, false);
    remote_.byName.clear();
    namesLeftOut_.clear();
    namesNote_.reset();
    remote_.archived.clear();
    manifest.reset();
    remote_.claude.reset();
    store_.setProjects({});
    store_.setClaudeSettings(std::nullopt);
    store_.set(&StoreFields::looseFolders, {});
    requestRefresh(true);
}

void RefreshCycle::changeOwner() {
    GitHub::setOwner(std::nullopt);
    store_.advanceGeneration();
    requestRefresh(false);
}

void RefreshCycle::useProjectsFolder(const std::filesystem::path &picked) {
    if (const std::optional<QString> problem = ProjectsFolder::problem(picked)) {
        store_.showFlash(*problem);
        store_.set(&StoreFields::notice, *problem);
        return;
    }

    auto standardized = [](const std::filesystem::path &p) { return QDir::cleanPath(ByteText::fromPath(p)); };
    if (standardized(picked) == standardized(ProjectsFolder::defaultPath()))
        ProjectsFolder::set(std::nullopt);
    else
        ProjectsFolder::set(picked);
    store_.advanceGeneration();
    folderProblem_.reset(); // said of the former folder
    namesNote_.reset();
    noticeBase_.reset();

    store_.setProjects({});
    store_.setClaudeSettings(std::nullopt);
    store_.set(&StoreFields::looseFolders, {});
    store_.set(&StoreFields::notice, noticeWith(std::nullopt));
    store_.showFlash(QStringLiteral("Local projects folder: ") + ProjectsFolder::display(ProjectsFolder::path()));
    requestRefresh(false);
}
