#pragma once

// What the refresh cycle asks git on this computer: whether it can run, and the state of one
// project folder. Abstract so that tests answer on cue (the status checks' scheduling is tested
// that way); the app uses `GitProbes::system()`.

#include "tools/repo_state.h"
#include "tools/tools.h"

#include <QCoroTask>

#include <filesystem>
#include <optional>

class GitProbes {
public:
    virtual ~GitProbes() = default;

    /// One project folder's state, fetching from GitHub first when asked (`Git::status`), with
    /// GitHub's default branch when it is known.
    virtual QCoro::Task<LocalStatus> status(std::filesystem::path folder, bool fetch,
                                            std::optional<QString> githubDefault) = 0;
    /// Whether git can run here, and which one it is (`Tools::checkGit`).
    virtual QCoro::Task<Tools::GitCheck> checkGit() = 0;

    /// The real git.
    static GitProbes &system();
};
