// The status checks of the local projects: at most six at once, each result applied on the main
// thread as soon as it arrives, and never while an action runs git in the same folder.

#include "store/refresh_cycle.h"

#include "store/store.h"

#include <memory>

namespace {

struct Candidate {
    QString key;
    std::filesystem::path folder;
    std::optional<QString> githubDefault;
};

/// One pass over the candidates, shared by its lanes.
struct CheckPass {
    std::vector<Candidate> candidates;
    std::size_t next = 0;
    bool fetch = false;
    /// The owner or the projects folder changed since the pass began: its results are unwanted.
    bool stale() const { return scope.stale(); }
    ListScope scope;
};

/// Checks candidates one after another until none is left; `RefreshCycle::maxStatusChecks` lanes run side by
/// side, so a lane that finishes starts the next candidate.
QCoro::Task<> checkLane(Store *store, FolderLocks *locks, GitProbes *probes, std::shared_ptr<CheckPass> pass) {
    while (pass->next < pass->candidates.size()) {
        if (pass->stale()) co_return;
        const Candidate candidate = pass->candidates[pass->next++];
        FolderLocks::Guard turn = co_await locks->acquire(candidate.folder);
        const LocalStatus status = co_await probes->status(candidate.folder, pass->fetch, candidate.githubDefault);
        turn.release();
        // Another owner or projects folder by now: this folder's state is no longer wanted.
        if (pass->stale()) co_return;
        store->apply(status, candidate.key);
    }
}

} // namespace

QCoro::Task<> RefreshCycle::checkStatuses(ListScope scope, bool fetch) {
    auto pass = std::make_shared<CheckPass>(CheckPass{{}, 0, fetch, std::move(scope)});
    const std::filesystem::path &projectsFolder = pass->scope.folder;
    // The Claude-settings row first, as it leads the list.
    const std::optional<ClaudeSettingsRow> &settings = store_.claudeSettings();
    if (settings && !settings->state.is<RepoState::Working>() && !settings->state.is<RepoState::NotOnMac>())
        pass->candidates.push_back(Candidate{Store::claudeKey, settings->clone, settings->defaultBranch});
    for (const Project &project : store_.local()) {
        if (project.state.is<RepoState::Working>() || project.state.is<RepoState::NotOnMac>()) continue;
        if (project.missingOnGitHub) continue; // its sentence stands until GitHub lists it again
        std::optional<std::filesystem::path> folder = project.dir(projectsFolder);
        if (!folder) continue;
        Candidate candidate;
        candidate.key = project.key;
        candidate.folder = std::move(*folder);
        candidate.githubDefault = project.defaultBranch;
        pass->candidates.push_back(std::move(candidate));
    }

    const std::size_t width = std::min<std::size_t>(maxStatusChecks, pass->candidates.size());
    std::vector<QCoro::Task<>> lanes;
    lanes.reserve(width);
    for (std::size_t i = 0; i < width; ++i)
        lanes.push_back(checkLane(&store_, &folderLocks_, &probes_, pass));
    for (QCoro::Task<> &lane : lanes)
        co_await lane;
}
