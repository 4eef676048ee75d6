#include "store/project_actions.h"

#include "store/claude_settings.h"
#include "store/refresh_cycle.h"
#include "store/store.h"

#include "platform/desktop.h"
#include "platform/safe_join.h"
#include "tools/git.h"
#include "tools/git_actions.h"

#include <QUrl>

#include <algorithm>

namespace {

/// A project whose stored path leads out of the projects folder (a manifest from elsewhere can
/// hold anything): no git command runs there.
const QString outsideProjectsFolder =
    QStringLiteral("This project's folder is outside your projects folder. Nothing was done.");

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

ProjectActions::ProjectActions(Store &store, FolderLocks &folderLocks, RefreshCycle &refresh, ClaudeSettings &claude)
    : store_(store), folderLocks_(folderLocks), refresh_(refresh), claude_(claude) {}

QCoro::Task<> ProjectActions::perform(StoreAction action, QString key) {
    const std::optional<Project> project = findProject(store_.projects(), key);
    if (!project || project->state.is<RepoState::Working>()) co_return;

    // Another owner or projects folder chosen while git worked: the list this action began in is
    // gone, and nothing of its result belongs in the new one (no row, no recorded location).
    const ListScope scope = store_.scope();

    // Working first, before anything waits: a second press finds the row taken.
    const RepoState before = project->state;
    store_.setState(RepoState::working(working(action)), key);

    const std::optional<std::filesystem::path> folder = project->dir(scope.folder);
    if (!folder) {
        store_.setState(RepoState::checking(), key);
        store_.setState(RepoState::failed(outsideProjectsFolder), key);
        co_return;
    }
    const QString message = QString("Saved from ") + store_.macName() + QString(" with Foldwright");
    const std::optional<Git::Identity> author = store_.identity();

    // Held until the closing status check has run: a status check of this folder waits, and
    // this action waits for one already running.
    FolderLocks::Guard turn = co_await folderLocks_.acquire(*folder);
    if (scope.stale()) co_return;
    // What a save had to leave out (another working copy inside, files outside a sparse
    // checkout): the row says it once the work is sent.
    QString leftOut;

    if (action == StoreAction::download) {
        const Outcome downloaded = co_await Git::download(project->url, project->defaultBranch, *folder);
        if (scope.stale()) co_return;
        if (!downloaded.succeeded()) {
            store_.setState(RepoState::checking(), key);
            store_.setState(RepoState::failed(downloaded.text()), key);
            co_return;
        }
        // A rebuild may have dropped the project meanwhile: then nothing is written or recorded.
        const std::vector<Project> &now = store_.projects();
        auto it = std::find_if(now.begin(), now.end(), [&](const Project &p) { return p.key == key; });
        if (it != now.end()) {
            const auto index = it - now.begin();
            store_.editProjects([index](std::vector<Project> &list) { list[index].isLocal = true; });
            std::map<QString, QString> location;
            location.emplace(key, project->relativePath);
            co_await refresh_.recordNewLocations(scope, location);
            if (scope.stale()) co_return;
        }
        store_.setState(RepoState::checking(), key);
    } else if (action == StoreAction::pull) {
        const Outcome pulled = co_await Git::pull(*folder);
        if (scope.stale()) co_return;
        store_.setState(RepoState::checking(), key);
        if (!pulled.succeeded()) {
            store_.setState(RepoState::failed(pulled.text()), key);
            co_return;
        }
    } else if (action == StoreAction::save) {
        const Outcome saved = co_await Git::commitAll(*folder, message, author);
        if (scope.stale()) co_return;
        if (saved.waitsForPerson()) {
            // Work that waits for a person (half-done, no branch) is nothing failed: the row
            // keeps the attention the check below finds.
            store_.setState(RepoState::checking(), key);
        } else if (!saved.succeeded()) {
            store_.setState(RepoState::checking(), key);
            store_.setState(RepoState::failed(saved.text()), key);
            co_return;
        } else {
            leftOut = saved.note();
            const bool setUpstream = before.is<RepoState::NoUpstream>();
            const Outcome pushed = co_await Git::push(*folder, setUpstream);
            if (scope.stale()) co_return;
            store_.setState(RepoState::checking(), key);
            if (!pushed.succeeded() && !pushed.waitsForPerson()) {
                store_.setState(RepoState::failed(pushed.text()), key);
                co_return;
            }
        }
    } else {
        const Outcome synced = co_await Git::sync(*folder, message, author);
        if (scope.stale()) co_return;
        store_.setState(RepoState::checking(), key);
        if (!synced.succeeded() && !synced.waitsForPerson()) {
            store_.setState(RepoState::failed(synced.text()), key);
            co_return;
        }
        leftOut = synced.note();
    }

    const LocalStatus status = co_await Git::status(*folder, false, project->defaultBranch);
    if (scope.stale()) co_return;
    store_.apply(status, key);
    // The check's own sentence, when it has one, says more.
    if (!leftOut.isEmpty() && !status.state.is<RepoState::Attention>())
        store_.setState(RepoState::attention(leftOut), key);
}

QCoro::Task<> ProjectActions::perform(ProjectGroup group) {
    const Generation generation = store_.currentGeneration();
    const std::vector<Project> targets = group.local().empty() ? group.children : group.needing();
    for (const Project &target : targets) {
        if (generation.stale()) co_return; // the group belongs to a list that is gone
        // Its state now, not when the button was pressed.
        const std::optional<Project> current = findProject(store_.projects(), target.key);
        if (!current) continue;
        const std::optional<StoreAction> action = current->primaryAction();
        if (!action) continue;
        co_await perform(*action, target.key);
    }
}

QCoro::Task<> ProjectActions::syncAll() {
    if (store_.fields().bulkRunning) co_return;
    store_.set(&StoreFields::bulkRunning, true);
    // The rows and their states as they are now, the Claude-settings row first, as it leads the
    // list; each `perform` refuses a row that became working.
    const std::optional<ClaudeSettingsRow> settings = store_.claudeSettings();
    std::vector<std::pair<QString, RepoState>> rows;
    for (const Project &project : store_.local())
        rows.emplace_back(project.key, project.state);
    const Generation generation = store_.currentGeneration();
    if (settings && settings->state.needsAction()) co_await claude_.perform(bulkAction(settings->state));
    for (const auto &[key, state] : rows) {
        if (generation.stale()) break; // these rows belong to a list that is gone
        if (!state.needsAction()) continue;
        co_await perform(bulkAction(state), key);
    }
    store_.set(&StoreFields::bulkRunning, false);
}

QCoro::Task<> ProjectActions::recheck(QString key) {
    std::optional<RepoState> state;
    std::optional<std::filesystem::path> folder;
    std::optional<QString> githubDefault;
    if (key == Store::claudeKey) {
        const std::optional<ClaudeSettingsRow> &settings = store_.claudeSettings();
        if (!settings) co_return;
        state = settings->state;
        folder = settings->clone;
    } else {
        const std::optional<Project> project = findProject(store_.projects(), key);
        // A repository GitHub lost has nothing to check against.
        if (!project || !project->isLocal || project->missingOnGitHub) co_return;
        state = project->state;
        folder = store_.folderOf(*project);
        githubDefault = project->defaultBranch;
    }
    if (state->is<RepoState::NotOnMac>() || state->is<RepoState::Working>()) co_return;
    if (!folder) co_return;

    const Generation generation = store_.currentGeneration();
    store_.setState(RepoState::checking(), key);
    FolderLocks::Guard turn = co_await folderLocks_.acquire(*folder);
    if (generation.stale()) co_return;
    const LocalStatus status = co_await Git::status(*folder, true, githubDefault);
    if (generation.stale()) co_return; // that folder is no longer in the list
    store_.apply(status, key);
}

QCoro::Task<> ProjectActions::recheck(ProjectGroup group) {
    const std::vector<Project> parts = group.local();
    for (const Project &part : parts)
        co_await recheck(part.key);
}

void ProjectActions::toggleExpanded(const ProjectGroup &group) {
    std::set<QString> ids = store_.fields().expandedGroups;
    if (!ids.erase(group.id())) ids.insert(group.id());
    store_.set(&StoreFields::expandedGroups, std::move(ids));
}

void ProjectActions::toggleNotOnMac() { store_.set(&StoreFields::showNotOnMac, !store_.fields().showNotOnMac); }

void ProjectActions::showInFinder(const Project &project) {
    if (const std::optional<std::filesystem::path> folder = store_.folderOf(project))
        Desktop::current().revealFile(*folder);
}

void ProjectActions::showInFinder(const ClaudeSettingsRow &row) { Desktop::current().revealFile(row.clone); }

void ProjectActions::showInFinder(const ProjectGroup &group) {
    // The top folder of paths a manifest may have brought from elsewhere.
    if (const std::optional<std::filesystem::path> folder = safeJoin(store_.projectsFolder(), group.name))
        Desktop::current().revealFile(*folder);
}

void ProjectActions::openOnGitHub(const Project &project) { openAddress(project.url); }

void ProjectActions::openOnGitHub(const ClaudeSettingsRow &row) { openAddress(row.url); }
