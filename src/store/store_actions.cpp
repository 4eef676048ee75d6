// What the store does for a project's buttons: the row's states while the git work runs, the
// commit message, and how a failure ends.

#include "store/store.h"

#include "platform/desktop.h"
#include "tools/git.h"
#include "tools/git_actions.h"

#include <QUrl>

#include <algorithm>

namespace {

/// A project whose stored path leads out of the projects folder (a manifest from elsewhere can
/// hold anything): no git command runs there.
const QString outsideProjectsFolder =
    QStringLiteral("This project's folder is outside your projects folder. Nothing was done.");

std::optional<Project> findProject(const std::vector<Project> &projects, const QString &key) {
    auto it = std::find_if(projects.begin(), projects.end(), [&](const Project &p) { return p.key == key; });
    if (it == projects.end()) return std::nullopt;
    return *it;
}

void openAddress(const QString &url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid()) return;
    Desktop::current().openAddress(address); // refuses anything but https
}

/// The action "Sync all" takes for a state that needs one.
StoreAction bulkAction(const RepoState &state) {
    if (state.is<RepoState::Behind>()) return StoreAction::pull;
    if (state.is<RepoState::Both>()) return StoreAction::sync;
    return StoreAction::save;
}

} // namespace

QCoro::Task<> Store::perform(Action action, QString key) {
    if (key == claudeKey) {
        if (!claudeSettings_ || claudeSettings_->state.is<RepoState::Working>()) co_return;
        if (hooks.performClaude) co_await hooks.performClaude(*this, action);
        co_return;
    }
    const std::optional<Project> project = findProject(projects_, key);
    if (!project || project->state.is<RepoState::Working>()) co_return;

    // Another owner or projects folder chosen while git worked: the list this action began in is
    // gone, and nothing of its result belongs in the new one (no row, no recorded location).
    const std::uint64_t generation = generation_;
    const auto stale = [this, generation] { return generation_ != generation; };

    // Working first, before anything waits: a second press finds the row taken.
    const RepoState before = project->state;
    setState(RepoState::working(working(action)), key);

    const std::optional<std::filesystem::path> folder = folderOf(*project);
    if (!folder) {
        setState(RepoState::checking(), key);
        setState(RepoState::failed(outsideProjectsFolder), key);
        co_return;
    }
    const QString message = QString("Saved from ") + macName() + QString(" with Foldwright");
    const std::optional<Git::Identity> author = identity();

    // Held until the closing status check has run: a status check of this folder waits, and
    // this action waits for one already running.
    FolderLocks::Guard turn = co_await folderLocks.acquire(*folder);
    if (stale()) co_return;

    if (action == Action::download) {
        const Outcome downloaded = co_await Git::download(project->url, project->defaultBranch, *folder);
        if (stale()) co_return;
        if (!downloaded.succeeded()) {
            setState(RepoState::checking(), key);
            setState(RepoState::failed(downloaded.text()), key);
            co_return;
        }
        // A rebuild may have dropped the project meanwhile: then nothing is written or recorded.
        auto it = std::find_if(projects_.begin(), projects_.end(), [&](const Project &p) { return p.key == key; });
        if (it != projects_.end()) {
            const auto index = it - projects_.begin();
            editProjects([index](std::vector<Project> &list) { list[index].isLocal = true; });
            std::map<QString, QString> location;
            location.emplace(key, project->relativePath);
            co_await recordNewLocations(location);
            if (stale()) co_return;
        }
        setState(RepoState::checking(), key);
    } else if (action == Action::pull) {
        const Outcome pulled = co_await Git::pull(*folder);
        if (stale()) co_return;
        setState(RepoState::checking(), key);
        if (!pulled.succeeded()) {
            setState(RepoState::failed(pulled.text()), key);
            co_return;
        }
    } else if (action == Action::save) {
        const Outcome saved = co_await Git::commitAll(*folder, message, author);
        if (stale()) co_return;
        if (!saved.succeeded()) {
            setState(RepoState::checking(), key);
            setState(RepoState::failed(saved.text()), key);
            co_return;
        }
        const bool setUpstream = before.is<RepoState::NoUpstream>();
        const Outcome pushed = co_await Git::push(*folder, setUpstream);
        if (stale()) co_return;
        setState(RepoState::checking(), key);
        if (!pushed.succeeded()) {
            setState(RepoState::failed(pushed.text()), key);
            co_return;
        }
    } else {
        const Outcome synced = co_await Git::sync(*folder, message, author);
        if (stale()) co_return;
        setState(RepoState::checking(), key);
        if (!synced.succeeded()) {
            setState(RepoState::failed(synced.text()), key);
            co_return;
        }
    }

    const LocalStatus status = co_await Git::status(*folder, false);
    if (stale()) co_return;
    apply(status, key);
}

QCoro::Task<> Store::perform(ProjectGroup group) {
    const std::uint64_t generation = generation_;
    const std::vector<Project> targets = group.local().empty() ? group.children : group.needing();
    for (const Project &target : targets) {
        if (generation_ != generation) co_return; // the group belongs to a list that is gone
        // Its state now, not when the button was pressed.
        const std::optional<Project> current = findProject(projects_, target.key);
        if (!current) continue;
        const std::optional<Action> action = current->primaryAction();
        if (!action) continue;
        co_await perform(*action, target.key);
    }
}

QCoro::Task<> Store::syncAll() {
    if (bulkRunning_) co_return;
    setBulkRunning(true);
    // The rows and their states as they are now, the Claude-settings row first; `perform`
    // refuses a row that became working.
    std::vector<std::pair<QString, RepoState>> rows;
    if (claudeSettings_) rows.emplace_back(claudeKey, claudeSettings_->state);
    for (const Project &project : local())
        rows.emplace_back(project.key, project.state);
    const std::uint64_t generation = generation_;
    for (const auto &[key, state] : rows) {
        if (generation_ != generation) break; // these rows belong to a list that is gone
        if (!state.needsAction()) continue;
        co_await perform(bulkAction(state), key);
    }
    setBulkRunning(false);
}

QCoro::Task<> Store::recheck(QString key) {
    std::optional<RepoState> state;
    std::optional<std::filesystem::path> folder;
    if (key == claudeKey) {
        if (!claudeSettings_) co_return;
        state = claudeSettings_->state;
        folder = claudeSettings_->clone;
    } else {
        const std::optional<Project> project = findProject(projects_, key);
        if (!project || !project->isLocal) co_return;
        state = project->state;
        folder = folderOf(*project);
    }
    if (state->is<RepoState::NotOnMac>() || state->is<RepoState::Working>()) co_return;
    if (!folder) co_return;

    const std::uint64_t generation = generation_;
    setState(RepoState::checking(), key);
    FolderLocks::Guard turn = co_await folderLocks.acquire(*folder);
    if (generation_ != generation) co_return;
    const LocalStatus status = co_await Git::status(*folder, true);
    if (generation_ != generation) co_return; // that folder is no longer in the list
    apply(status, key);
}

QCoro::Task<> Store::recheck(ProjectGroup group) {
    const std::vector<Project> parts = group.local();
    for (const Project &part : parts)
        co_await recheck(part.key);
}

void Store::toggleExpanded(const ProjectGroup &group) {
    std::set<QString> ids = expandedGroups_;
    if (!ids.erase(group.id())) ids.insert(group.id());
    setExpandedGroups(std::move(ids));
}

void Store::showInFinder(const Project &project) {
    if (const std::optional<std::filesystem::path> folder = folderOf(project)) Desktop::current().revealFile(*folder);
}

void Store::showInFinder(const ClaudeSettingsRow &row) { Desktop::current().revealFile(row.clone); }

void Store::openOnGitHub(const Project &project) { openAddress(project.url); }

void Store::openOnGitHub(const ClaudeSettingsRow &row) { openAddress(row.url); }
