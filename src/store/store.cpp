/*
 * Holds the store's main-thread accessors and the writers that change its rows and switches.
 * Settings-backed values (computer name, projects folder, owner) are read again on every call
 * rather than cached, and the two switches are written back through `Defaults::setSoon` after
 * `changed()` is emitted. `apply` and `setState` look a row up by key. The Claude-settings row
 * goes through `setClaudeSettings` and a project row through `editProjects`, so every row change
 * bumps `projectsRevision_` and emits `changed()`.
 */
#include "store/store.h"

#include "platform/computer_name.h"
#include "platform/defaults.h"
#include "platform/projects_folder.h"
#include "platform/thread_checks.h"
#include "platform/timings.h"
#include "tools/github_owner.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// Settings keys of the two switches: the constructor reads them and their setters write them.
const QString autoSaveKey = QStringLiteral("autoSave");
const QString autoSyncClaudeKey = QStringLiteral("autoSyncClaude");

} // namespace

// A switch missing from the settings starts on.
Store::Store(QObject *parent)
    : QObject(parent), autoSyncClaude_(Defaults::boolean(autoSyncClaudeKey).value_or(true)),
      autoSave_(Defaults::boolean(autoSaveKey).value_or(true)) {}

QString Store::macName() const { return ComputerName::name().value_or(QStringLiteral("another computer")); }

std::filesystem::path Store::projectsFolder() const { return ProjectsFolder::path(); }

QString Store::projectsFolderName() const { return ProjectsFolder::display(projectsFolder()); }

QString Store::owner() const { return GitHub::org(); }

ListScope Store::scope() const {
    assertMainThread();
    // Owner and folder are read once here with the current generation, so work started with this
    // scope keeps the values it began with.
    return ListScope{owner(), projectsFolder(), currentGeneration()};
}

void Store::showFlash(const QString &text) {
    set(&StoreFields::flash, text);
    // A precise timer: a coarse one may fire a few hundred milliseconds early. Bound to the
    // store, so a store that is gone clears nothing.
    QTimer::singleShot(Timings::current().flash, Qt::PreciseTimer, this, [this, text] {
        if (fields_.flash == text) set(&StoreFields::flash, std::nullopt);
    });
}

void Store::assertMainThread() const { FOLDWRIGHT_ASSERT(QThread::currentThread() == thread()); }

void Store::setProjects(std::vector<Project> projects) {
    // Routed through `editProjects` so the revision bump and `changed()` happen as for any other
    // edit.
    editProjects([&projects](std::vector<Project> &list) { list = std::move(projects); });
}
void Store::setClaudeSettings(std::optional<ClaudeSettingsRow> row) {
    assertMainThread();
    claudeSettings_ = std::move(row);
    // The Claude row is part of the row lists, so it bumps the same revision that invalidates
    // them.
    ++projectsRevision_;
    emit changed();
}
void Store::setAutoSyncClaude(bool on) {
    assertMainThread();
    autoSyncClaude_ = on;
    emit changed();
    Defaults::setSoon(autoSyncClaudeKey, on);
}
void Store::setAutoSave(bool on) {
    assertMainThread();
    autoSave_ = on;
    emit changed();
    Defaults::setSoon(autoSaveKey, on);
}

std::optional<Git::Identity> Store::identity() const {
    // No signed-in user means no fallback author identity.
    if (!user_) return std::nullopt;
    return Git::Identity::of(*user_);
}

void Store::setUser(std::optional<GitHubUser> user) {
    assertMainThread();
    user_ = std::move(user);
}

void Store::advanceGeneration() {
    assertMainThread();
    ++generation_;
}

std::optional<std::filesystem::path> Store::folderOf(const Project &project) const {
    return project.dir(projectsFolder());
}

// How results and actions change rows.

void Store::apply(const LocalStatus &status, const QString &key) {
    assertMainThread();
    if (key == claudeKey) {
        // A missing row, or one an action owns (working), is left as it is.
        if (!claudeSettings_ || claudeSettings_->state.is<RepoState::Working>()) return;
        ClaudeSettingsRow row = *claudeSettings_;
        row.state = status.state;
        row.branch = status.branch;
        setClaudeSettings(std::move(row));
        return;
    }
    auto it = std::find_if(projects_.begin(), projects_.end(), [&](const Project &p) { return p.key == key; });
    // A row whose repository GitHub lost keeps its sentence: a check cannot say where it went.
    if (it == projects_.end() || it->state.is<RepoState::Working>() || it->missingOnGitHub) return;
    // The position is carried into the edit, which works on the list reference it is given.
    const auto index = it - projects_.begin();
    editProjects([&](std::vector<Project> &list) {
        list[index].state = status.state;
        list[index].branch = status.branch;
    });
}

// Unlike `apply`, this overwrites a working row, which is how an action's row leaves working.
void Store::setState(RepoState state, const QString &key) {
    assertMainThread();
    if (key == claudeKey) {
        if (!claudeSettings_) return;
        ClaudeSettingsRow row = *claudeSettings_;
        row.state = std::move(state);
        setClaudeSettings(std::move(row));
        return;
    }
    auto it = std::find_if(projects_.begin(), projects_.end(), [&](const Project &p) { return p.key == key; });
    // An unknown key is ignored.
    if (it == projects_.end()) return;
    const auto index = it - projects_.begin();
    editProjects([&](std::vector<Project> &list) { list[index].state = std::move(state); });
}
