// The person's choices that change what the list is about: the owner and the projects folder.
// Each starts a new generation, so a refresh still running for the former choice drops its
// results instead of mixing them into the new list.

#include "store/store.h"

#include "platform/desktop.h"
#include "platform/projects_folder.h"
#include "tools/github_owner.h"

#include <QDir>

void Store::chooseOwner(const QString &login) {
    assertMainThread();
    GitHub::setOwner(login);
    ++generation_;
    setNeedsOwner(false);
    remote.clear();
    manifest.reset();
    claudeRemote.reset();
    setProjects({});
    setClaudeSettings(std::nullopt);
    setLooseFolders({});
    requestRefresh(true);
}

void Store::changeOwner() {
    assertMainThread();
    GitHub::setOwner(std::nullopt);
    ++generation_;
    requestRefresh(false);
}

void Store::chooseProjectsFolder() {
    assertMainThread();
    const std::optional<std::filesystem::path> picked = ProjectsFolder::pick(Desktop::current());
    if (!picked) return;
    if (const std::optional<QString> problem = ProjectsFolder::problem(*picked)) {
        showFlash(*problem);
        setNotice(*problem);
        return;
    }

    auto standardized = [](const std::filesystem::path &p) {
        return QDir::cleanPath(QString::fromStdString(p.string()));
    };
    if (standardized(*picked) == standardized(ProjectsFolder::defaultPath()))
        ProjectsFolder::set(std::nullopt);
    else
        ProjectsFolder::set(*picked);
    ++generation_;
    folderProblem_.reset(); // said of the former folder
    noticeBase_.reset();

    setProjects({});
    setClaudeSettings(std::nullopt);
    setLooseFolders({});
    setNotice(noticeWith(std::nullopt));
    showFlash(QStringLiteral("Local projects folder: ") + ProjectsFolder::display(ProjectsFolder::path()));
    requestRefresh(false);
}
