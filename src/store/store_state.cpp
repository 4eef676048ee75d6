// How results and actions change rows, and how new project locations reach the shared manifest.

#include "store/store.h"
#include "tools/github_manifest.h"

#include <QStringList>

#include <algorithm>

std::optional<Git::Identity> Store::identity() const {
    if (!user_) return std::nullopt;
    return Git::Identity::of(*user_);
}

std::optional<std::filesystem::path> Store::folderOf(const Project &project) const { return project.dir(documents()); }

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

QCoro::Task<> Store::recordNewLocations(std::map<QString, QString> locations) {
    if (!manifest) co_return;
    std::map<QString, QString> fresh;
    for (const auto &[key, path] : locations)
        if (remote.count(key) && !manifest->manifest.projects.count(key)) fresh.emplace(key, path);
    if (fresh.empty()) co_return;

    GitHub::ManifestFile copy = *manifest;
    QStringList keys;
    for (const auto &[key, path] : fresh) {
        copy.manifest.projects[key] = path;
        keys << key; // std::map keeps them in code-point order
    }
    const QString message = QString("Add ") + keys.join(QString(", ")) + QString(" (from ") + macName() + u')';

    const std::uint64_t generation = generation_;
    const bool stored = co_await GitHub::writeManifest(copy, message);
    // Another owner by now: this owner's manifest must not become the new one's.
    if (!stored || generation_ != generation) co_return; // offered again by the next refresh
    std::optional<GitHub::ManifestFile> reread = co_await GitHub::readManifest();
    if (generation_ != generation) co_return;
    manifest = reread ? *reread : copy;
}
