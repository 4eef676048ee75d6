#include "tools/git.h"

#include "tools/git_branch_shape.h"
#include "tools/git_check_config.h"
#include "tools/git_porcelain.h"
#include "tools/git_remote.h"
#include "tools/git_repository.h"
#include "tools/git_sentences.h"
#include "tools/git_submodules.h"
#include "tools/git_sync_recovery.h"

namespace Git {
namespace {

constexpr double fetchTimeout = 90;
constexpr double listingTimeout = 60;

// g++ 12 cannot take a braced list as an argument inside a coroutine; the command lines live here.
const QStringList fetchArgs = QStringList{"fetch", "--quiet", "--prune"} + checkFetchOptions();
// New files count whatever the repository's status.showUntrackedFiles says: Save takes them all.
const QStringList statusArgs{"status", "--porcelain=v2",           "--branch",
                             "-z",     "--untracked-files=normal", "--ignore-submodules=dirty"};

RepoState decide(int ahead, int behind, int files) {
    const bool quiet = ahead < 1 && files < 1;
    if (behind < 1) return quiet ? RepoState::upToDate() : RepoState::unsaved(files, ahead);
    return quiet ? RepoState::behind(behind) : RepoState::both(behind, files, ahead);
}

/// The branch has nothing on GitHub to count against: no commit yet, no upstream, or one whose
/// branch is gone.
bool unpublished(const Porcelain &listed) { return listed.initial || !listed.hasUpstream || listed.upstreamGone(); }

LocalStatus fromListing(const Porcelain &listed, const BranchShape &shape, bool offline) {
    if (listed.unmerged) return {RepoState::attention(GitSentences::halfDoneMerge), std::nullopt, offline};
    const std::optional<QString> branch = listed.initial ? std::nullopt : listed.branch;
    if (!listed.initial && (listed.detached || !listed.branch))
        return {RepoState::attention(GitSentences::notOnBranch), std::nullopt, offline};
    if (shape.refusal) return {RepoState::attention(*shape.refusal), branch, offline};
    if (unpublished(listed)) {
        // A download of an empty GitHub repository: nothing here, nothing there, nothing to do.
        if (listed.initial && shape.githubEmpty && listed.entries == 0)
            return {RepoState::upToDate(), std::nullopt, offline};
        return {RepoState::noUpstream(listed.entries), branch, offline};
    }
    return {decide(*listed.ahead, *listed.behind, listed.entries), listed.branch, offline};
}

} // namespace

QCoro::Task<LocalStatus> status(std::filesystem::path folder, bool fetch, std::optional<QString> githubDefault) {
    const auto began = std::chrono::system_clock::now();
    const Repository repository = repositoryAt(folder);
    // No git data at all (a plain folder, one inside another clone, a folder that is gone): no
    // working copy, and nothing to fetch for it.
    if (repository == Repository::none) co_return LocalStatus{RepoState::noUpstream(0), std::nullopt, fetch};
    // git would answer about another folder than this one, or stall on what it reads.
    if (const std::optional<QString> refused = refusalFor(repository))
        co_return LocalStatus{RepoState::attention(*refused), std::nullopt, false};

    bool offline = false;
    if (fetch) {
        QStringList fetchRemote = fetchArgs;
        fetchRemote << githubRemoteName(folder);
        ShellResult fetched = co_await check(fetchRemote, folder, fetchTimeout, Reach::network);
        offline = !fetched.ok();
    }

    co_await recoverInterruptedSync(folder, began);
    if (hasHalfDoneMarker(folder))
        co_return LocalStatus{RepoState::attention(GitSentences::halfDoneMerge), std::nullopt, offline};

    ShellResult listing = co_await check(statusArgs, folder, listingTimeout);
    if (!listing.ok()) {
        // Nothing to offer then: no action of git's would work in it either.
        if (isOwnedByAnotherUser(listing))
            co_return LocalStatus{RepoState::attention(GitSentences::ownedByAnotherUser), std::nullopt, offline};
        co_return LocalStatus{RepoState::noUpstream(0), std::nullopt, offline};
    }
    const Porcelain listed = readPorcelain(listing.outBytes);
    BranchShape shape;
    if (!listed.unmerged && unpublished(listed)) shape = co_await branchShape(folder, listed, githubDefault);
    LocalStatus answer = fromListing(listed, shape, offline);
    if (answer.state.needsAction() || answer.state.is<RepoState::UpToDate>()) {
        const std::vector<Submodule> submodules = co_await submodulesOf(folder);
        answer.state = withSubmodules(answer.state, submodules);
    }
    co_return answer;
}

} // namespace Git
