#pragma once

// The git layer: every git command of the app runs through `Git::run`, with GitHub's own tool as
// git's only credential helper. The operations keep no state and never throw; failures come back
// as values.

#include "tools/repo_state.h"
#include "tools/shell_result.h"

#include <QCoroTask>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace Git {

/// The arguments that make `gh` git's only credential helper: empty without `gh`.
QStringList credentialArgs();

/// Runs /usr/bin/git with `credentialArgs()` then `args` in `folder`.
QCoro::Task<ShellResult> run(QStringList args, std::filesystem::path folder, double timeoutSeconds = 300);

/// Like `run`, for queries that only read: git takes no optional lock (the index refresh), so a
/// background check never makes the person's own git command fail on index.lock.
QCoro::Task<ShellResult> query(QStringList args, std::filesystem::path folder, double timeoutSeconds);

/// The number of lines of `git status --porcelain`, untracked files included; 0 where git fails.
QCoro::Task<int> changedFiles(std::filesystem::path folder);

/// Works out the state of the working copy at `folder`, fetching from GitHub first when asked.
QCoro::Task<LocalStatus> status(std::filesystem::path folder, bool fetch);

/// The repository's own git folder: `.git` itself, or where a `.git` file's "gitdir:" points.
std::filesystem::path gitDirectory(const std::filesystem::path &folder);

/// What `folder`'s ".git/config" holds, read directly (no git runs).
struct ConfigFile {
    /// The file as UTF-8 text; none when there is none, it could not be read or is not UTF-8.
    std::optional<QString> text;
    /// There is git data, but its configuration could not be read (permissions, something
    /// other than a file in its place, a read error): a clone that cannot be told apart.
    bool unreadable = false;
};
ConfigFile readConfig(const std::filesystem::path &folder);

} // namespace Git
