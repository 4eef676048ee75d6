#pragma once

// What publishing a branch that has no working upstream would do on GitHub, judged from the
// GitHub remote's branches as the last fetch brought them. `push -u` would happily re-create a
// branch GitHub deleted, or put a second, unrelated branch beside GitHub's own; and a folder
// that was `git init`ed beside a repository created on GitHub can never be pushed or pulled.
// Such a branch is a sentence for the person, never a Save button.

#include "tools/git_porcelain.h"

#include <QCoroTask>
#include <QString>

#include <filesystem>
#include <optional>

namespace Git {

struct BranchShape {
    /// Why the branch must not be published as it is; none when `push -u` is safe.
    std::optional<QString> refusal;
    /// The GitHub repository has no branch at all (an empty repository, or never fetched).
    bool githubEmpty = false;
};

/// Judges the branch of `listed` (a `status --porcelain=v2 --branch` listing of `folder`) when
/// it has no commit yet, no upstream, or an upstream that is gone. `githubDefault` is GitHub's
/// default branch when the caller knows it; else the remote's HEAD as git last saw it.
QCoro::Task<BranchShape> branchShape(std::filesystem::path folder, Porcelain listed,
                                     std::optional<QString> githubDefault);

} // namespace Git
