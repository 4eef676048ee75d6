/*
 * Works out what a project row shows and where it lives: its title, the one action its repository
 * state offers, and its folder inside the projects folder. It also finds a row by key and a path's
 * top folder, each working on plain values.
 */
#include "store/project.h"

#include "platform/safe_join.h"

#include <QStringList>

#include <algorithm>

QString Project::title() const {
    const QStringList parts = relativePath.split(u'/', Qt::SkipEmptyParts);
    // With one part or none the raw path comes back as it stands, slashes included: "site/" stays
    // "site/".
    if (parts.size() < 2) return relativePath;
    // Empty parts are dropped first, so "Clients//a/b" gives "Clients › a/b".
    return parts.first() + QStringLiteral(" › ") + parts.mid(1).join(u'/');
}

std::optional<StoreAction> Project::actionFor(const RepoState &state) {
    struct Visitor {
        std::optional<StoreAction> operator()(const RepoState::Behind &) const { return StoreAction::pull; }
        std::optional<StoreAction> operator()(const RepoState::Unsaved &) const { return StoreAction::save; }
        std::optional<StoreAction> operator()(const RepoState::Both &) const { return StoreAction::sync; }
        std::optional<StoreAction> operator()(const RepoState::NoUpstream &) const { return StoreAction::save; }
        std::optional<StoreAction> operator()(const RepoState::Attention &) const { return std::nullopt; }
        std::optional<StoreAction> operator()(const RepoState::Working &) const { return std::nullopt; }
        std::optional<StoreAction> operator()(const RepoState::Failed &) const { return std::nullopt; }
        std::optional<StoreAction> operator()(const RepoState::Checking &) const { return std::nullopt; }
        std::optional<StoreAction> operator()(const RepoState::NotOnMac &) const { return StoreAction::download; }
        std::optional<StoreAction> operator()(const RepoState::UpToDate &) const { return std::nullopt; }
    };
    // Only Behind, Unsaved, Both, NoUpstream and NotOnMac offer an action; NoUpstream offers save,
    // as Unsaved does.
    return std::visit(Visitor{}, state.value);
}

std::optional<std::filesystem::path> Project::dir(const std::filesystem::path &projectsFolder) const {
    // A local row's path is the scan's, found inside the folder; any other came from the manifest.
    return isLocal ? safeJoinFound(projectsFolder, relativePath) : safeJoin(projectsFolder, relativePath);
}

QString Project::topFolder(const QString &relativePath) {
    const QStringList parts = relativePath.split(u'/', Qt::SkipEmptyParts);
    // An empty path or one of slashes only has no parts and comes back unchanged, e.g. "/" gives
    // "/".
    return parts.isEmpty() ? relativePath : parts.first();
}

std::optional<Project> findProject(const std::vector<Project> &projects, const QString &key) {
    auto it = std::find_if(projects.begin(), projects.end(), [&](const Project &p) { return p.key == key; });
    if (it == projects.end()) return std::nullopt;
    // With duplicate keys the first match wins.
    return *it;
}
