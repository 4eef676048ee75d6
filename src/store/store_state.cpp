// How results and actions change rows.

#include "store/store.h"

#include <QStringList>

#include <algorithm>

// There is no identity until the GitHub user has been read.
std::optional<Git::Identity> Store::identity() const {
    if (!user_) return std::nullopt;
    return Git::Identity::of(*user_);
}

void Store::setUser(std::optional<GitHubUser> user) { user_ = std::move(user); }

// Each bump marks work begun earlier as belonging to an owner or projects folder that is gone.
// Tasks compare this number with the one they saved.
void Store::advanceGeneration() {
    assertMainThread();
    ++generation_;
}

std::optional<std::filesystem::path> Store::folderOf(const Project &project) const {
    return project.dir(projectsFolder());
}

// A status result does not overwrite a `Working` row, so a check that finishes during an action
// leaves the action's state in place. An unknown key is dropped.
void Store::apply(const LocalStatus &status, const QString &key) {
    if (key == claudeKey) {
        if (!claudeSettings_ || claudeSettings_->state.is<RepoState::Working>()) return;
        ClaudeSettingsRow row = *claudeSettings_;
        row.state = status.state;
        row.branch = status.branch;
        setClaudeSettings(std::move(row));
        return;
    }
    auto it = std::find_if(projects_.begin(), projects_.end(), [&](const Project &p) { return p.key == key; });
    if (it == projects_.end() || it->state.is<RepoState::Working>()) return;
    const auto index = it - projects_.begin();
    editProjects([&](std::vector<Project> &list) {
        list[index].state = status.state;
        list[index].branch = status.branch;
    });
}

// Unlike `apply`, this replaces the state even of a `Working` row and leaves the branch unchanged.
// An unknown key or a missing Claude-settings row does nothing.
void Store::setState(RepoState state, const QString &key) {
    if (key == claudeKey) {
        if (!claudeSettings_) return;
        ClaudeSettingsRow row = *claudeSettings_;
        row.state = std::move(state);
        setClaudeSettings(std::move(row));
        return;
    }
    auto it = std::find_if(projects_.begin(), projects_.end(), [&](const Project &p) { return p.key == key; });
    if (it == projects_.end()) return;
    const auto index = it - projects_.begin();
    editProjects([&](std::vector<Project> &list) { list[index].state = std::move(state); });
}
