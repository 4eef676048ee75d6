#pragma once

// Whether git, run in a project's folder, works on exactly that folder's repository. Left to
// itself git looks in the folders above when a folder's `.git` is damaged (and would then save
// the project around it), and follows a `core.worktree` setting to any folder at all. So every
// check and every action first asks `repositoryAt`, from the files alone (no git runs, which
// keeps a status check of a thousand projects as cheap as it was), and git then runs with the
// folder above as its ceiling.

#include "tools/shell.h"

#include <cstddef>
#include <filesystem>
#include <optional>

namespace Git {

/// git's own configuration files are small; nothing of a repository is read past this.
inline constexpr std::size_t largestGitFile = 1024 * 1024;

enum class Repository {
    /// No `.git` at all: a plain folder, or one that is gone.
    none,
    /// git works on exactly this folder.
    own,
    /// The git data is there but this user may not read it.
    unreadable,
    /// `.git` is there, but git could not use it (it would look in the folders above instead), or
    /// a file of it is no small plain file (a pipe, a device, something huge).
    damaged,
    /// The repository's work tree is set to another folder (`core.worktree`).
    elsewhere,
};

/// What git finds in `folder` when that folder must be the top of its repository. `.git` may be
/// a folder or a file that points to one (a linked worktree, a submodule).
Repository repositoryAt(const std::filesystem::path &folder);

/// The sentence for a folder git must not work in; none for `own`.
std::optional<QString> refusalFor(Repository repository);

/// The environment that keeps git from looking above `folder` for a repository. Empty when the
/// folder above has a ":" in its path (the list is split at colons); `repositoryAt` has then
/// made sure git stops at the folder itself.
Shell::Environment ceiling(const std::filesystem::path &folder);

} // namespace Git
