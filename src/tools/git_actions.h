#pragma once

// The five things the app does to a project folder on the person's behalf. Each runs a short,
// fixed sequence of git commands through `Git::run` and answers an `Outcome`: success, or one
// sentence for the person (one of `GitSentences`, or git's own most telling line).
//
//     Outcome saved = co_await Git::commitAll(folder, message, identity);
//     if (saved.succeeded()) saved = co_await Git::push(folder, hadNoUpstream);
//     if (!saved.succeeded()) showFailure(saved.text());
//
// None of them checks the status afterwards; callers run `Git::status` themselves. They take no
// lock: two actions on one folder at once would interfere, so callers never start a second.

#include "tools/git_identity.h"
#include "tools/outcome.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Git {

/// The largest file the app saves or backs up: GitHub refuses files over 100 MB, and 95 MiB
/// leaves a margin.
inline constexpr std::int64_t largestFileBytes = 95LL * 1024 * 1024;

/// Makes `to` a working copy of `url`: a clone when `to` is missing or empty, else a working
/// copy made in place around the files already there, on `defaultBranch` ("main" when absent).
QCoro::Task<Outcome> download(QString url, std::optional<QString> defaultBranch, std::filesystem::path to);

// Pull, Save, Push and Sync act only on a folder that is the top of a repository of its own
// (`repositoryAt`, git_repository.h): elsewhere git would find the repository of a folder above
// it, or the folder its settings name, and act on that instead. They answer the refusal's
// sentence and run nothing.

/// A merge, rebase, cherry-pick, revert or `am` waits for a person, or an entry is unmerged (a
/// conflicted `stash pop` leaves no other trace): a commit now would save the conflict markers.
QCoro::Task<bool> isHalfDone(std::filesystem::path folder);

/// Fast-forwards to GitHub's commits; never merges or rebases.
QCoro::Task<Outcome> pull(std::filesystem::path folder);

/// Commits every change under `message`, as `identity` when git knows no e-mail address for the
/// folder. Nothing changed: success without a commit. A file over GitHub's limit: nothing is
/// committed and nothing stays staged (`tooBig`). A merge, rebase, cherry-pick, revert or `am`
/// in progress, or an unmerged entry: nothing is committed (`halfDone`); no branch checked out:
/// nothing is committed either (`notOnBranch`).
QCoro::Task<Outcome> commitAll(std::filesystem::path folder, QString message, std::optional<Identity> identity);

/// Sends the current branch to GitHub; with `setUpstream`, to a branch of the same name that
/// becomes its upstream. Refused because GitHub holds newer commits: `newerOnGitHub`.
QCoro::Task<Outcome> push(std::filesystem::path folder, bool setUpstream);

/// Saves, fetches GitHub's commits, rebases onto them and pushes. A conflict, or a rebase stopped
/// by its time-out, leaves no rebase behind: the local commit stays on this computer and GitHub is
/// unchanged. The rebase carries a mark while it runs, so one the app could not finish is undone
/// at the next status check while nobody touched it since (git_sync_recovery.h).
QCoro::Task<Outcome> sync(std::filesystem::path folder, QString message, std::optional<Identity> identity);

} // namespace Git
