#include "tools/git.h"

#include "tools/git_check_config.h"
#include "tools/git_porcelain.h"
#include "tools/git_repository.h"
#include "tools/git_sentences.h"
#include "tools/git_sync_recovery.h"

namespace Git {
namespace {

constexpr double fetchTimeout = 90;
constexpr double listingTimeout = 60;

// g++ 12 cannot take a braced list as an argument inside a coroutine; the command lines live here.
const QStringList fetchArgs = QStringList{"fetch", "--quiet", "--prune"} + checkFetchOptions() + QStringList{"origin"};
// New files count whatever the repository's status.showUntrackedFiles says: Save takes them all.
const QStringList statusArgs{"status", "--porcelain=v2",           "--branch",
                             "-z",     "--untracked-files=normal", "--ignore-submodules=dirty"};

RepoState decide(int ahead, int behind, int files) {
    const bool quiet = ahead < 1 && files < 1;
    if (behind < 1) return quiet ? RepoState::upToDate() : RepoState::unsaved(files, ahead);
    return quiet ? RepoState::behind(behind) : RepoState::both(behind, files, ahead);
}

LocalStatus fromListing(const Porcelain &listed, bool offline) {
    if (listed.unmerged) return {RepoState::attention(GitSentences::halfDoneMerge), std::nullopt, offline};
    // A branch without a commit yet: nothing can be compared.
    if (listed.initial) return {RepoState::noUpstream(listed.entries), std::nullopt, offline};
    if (listed.detached || !listed.branch)
        return {RepoState::attention(GitSentences::notOnBranch), std::nullopt, offline};
    // No upstream, or one whose branch is gone: nothing to count against.
    if (!listed.hasUpstream || !listed.ahead || !listed.behind)
        return {RepoState::noUpstream(listed.entries), listed.branch, offline};
    return {decide(*listed.ahead, *listed.behind, listed.entries), listed.branch, offline};
}

} // namespace

QCoro::Task<LocalStatus> status(std::filesystem::path folder, bool fetch) {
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
        ShellResult fetched = co_await check(fetchArgs, folder, fetchTimeout, Reach::network);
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
    co_return fromListing(readPorcelain(listing.outBytes), offline);
}

} // namespace Git
