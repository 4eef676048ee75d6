#pragma once

// The git layer: every git command of the app runs through `Git::run`, with GitHub's own tool as
// git's only credential helper. The operations keep no state and never throw; failures come back
// as values.

#include "tools/repo_state.h"
#include "tools/shell.h"
#include "tools/shell_result.h"

#include <QCoroTask>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace Git {

/// Whether a check may reach another repository (GitHub): only the automatic fetch does.
enum class Reach { localOnly, network };

/// The arguments that make `gh` git's only credential helper: empty without `gh`.
QStringList credentialArgs();

/// Runs /usr/bin/git with `credentialArgs()` then `args` in `folder`, with `env` added to the
/// child's environment.
QCoro::Task<ShellResult> run(QStringList args, std::filesystem::path folder, double timeoutSeconds = 300,
                             Shell::Environment env = {});

/// Like `run`, for queries that only read: git takes no optional lock (the index refresh), so a
/// background check never makes the person's own git command fail on index.lock.
QCoro::Task<ShellResult> query(QStringList args, std::filesystem::path folder, double timeoutSeconds,
                               Shell::Environment env = {});

/// Like `query`, for the checks nobody asked for (status, the automatic fetch): no program that
/// the repository's own configuration names runs, and only the folder's own repository counts
/// (see git_check_config.h). Only the fetch reaches another repository. `input`, when given, is
/// git's standard input.
QCoro::Task<ShellResult> check(QStringList args, std::filesystem::path folder, double timeoutSeconds,
                               Reach reach = Reach::localOnly, Shell::Environment extra = {},
                               std::optional<QString> input = std::nullopt);

/// The changed, staged and untracked entries of the folder's own repository (one per line of
/// `git status --porcelain`, a submodule's inner changes aside); 0 where git fails or the folder
/// has no repository of its own (see git_repository.h).
QCoro::Task<int> changedFiles(std::filesystem::path folder);

/// git refused to work in the folder because another user owns it ("dubious ownership").
bool isOwnedByAnotherUser(const ShellResult &result);

/// The sentence for a failed git command: the app's own where it knows the cause (a time-out, a
/// folder owned by another user), else git's most telling line (`ShellResult::message`).
QString failureText(const ShellResult &result);

/// Works out the state of the working copy at `folder`, fetching from GitHub first when asked.
/// One git command reads it all (`status --porcelain=v2 --branch -z`), after the fetch; a branch
/// with nothing on GitHub to count against is judged against GitHub's branches too
/// (git_branch_shape.h), with `githubDefault`, GitHub's default branch, when the caller knows it.
QCoro::Task<LocalStatus> status(std::filesystem::path folder, bool fetch,
                                std::optional<QString> githubDefault = std::nullopt);

/// The repository's own git folder: `.git` itself, or where a `.git` file's "gitdir:" points.
std::filesystem::path gitDirectory(const std::filesystem::path &folder);

/// A merge, rebase, cherry-pick, revert or `am` stopped half-way and waits for a person: its
/// marker is in the git folder.
bool hasHalfDoneMarker(const std::filesystem::path &folder);

/// What `folder`'s ".git/config" holds, read directly (no git runs); for a ".git" file, the
/// config of the git folder it points to when that folder is the clone's own (not a linked
/// worktree's or a submodule's).
struct ConfigFile {
    /// The file as UTF-8 text; none when there is none, it could not be read or is not UTF-8.
    std::optional<QString> text;
    /// There is git data, but its configuration could not be read (permissions, something
    /// other than a small plain file in its place, a read error): a clone that cannot be told
    /// apart.
    bool unreadable = false;
};
ConfigFile readConfig(const std::filesystem::path &folder);

} // namespace Git
