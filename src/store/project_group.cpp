/*
 * Answers questions about a group by walking its children in their stored order: the lists keep
 * matching children by whether they are local and by their state, `problem` and `busy` stop at the
 * first match, and `partTitle` trims the group's name from a child's path.
 */
#include "store/project_group.h"

namespace {

// Copies each project that `keep` accepts, so every list keeps the children's order.
template <class Keep> std::vector<Project> only(const std::vector<Project> &projects, Keep keep) {
    std::vector<Project> kept;
    for (const Project &p : projects)
        if (keep(p)) kept.push_back(p);
    return kept;
}

} // namespace

QString ProjectGroup::id() const { return QStringLiteral("group:") + name; }

std::vector<Project> ProjectGroup::local() const {
    return only(children, [](const Project &p) { return p.isLocal; });
}

std::vector<Project> ProjectGroup::missing() const {
    return only(children, [](const Project &p) { return !p.isLocal; });
}

std::vector<Project> ProjectGroup::needing() const {
    return only(children, [](const Project &p) { return p.isLocal && p.state.needsAction(); });
}

// Returns a copy; with several troubled children, the earliest in `children` wins.
std::optional<Project> ProjectGroup::problem() const {
    for (const Project &p : children)
        if (p.isLocal && p.state.inTrouble()) return p;
    return std::nullopt;
}

bool ProjectGroup::busy() const {
    for (const Project &p : children)
        if (p.state.is<RepoState::Working>() || p.state.is<RepoState::Checking>()) return true;
    return false;
}

// For name "web": "web" gives "Main folder"; "web/api" gives mid(4), "api".
QString ProjectGroup::partTitle(const Project &child) const {
    if (child.relativePath == name) return QStringLiteral("Main folder");
    return child.relativePath.mid(name.size() + 1);
}
