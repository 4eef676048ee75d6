#pragma once

// What the refresh cycle asks of this computer: whether git can run, and the state of one
// project folder. Function values so that tests can answer them on cue (the status checks'
// scheduling is tested that way); the app uses `StoreProbes::system()`.

#include "tools/repo_state.h"

#include <QCoroTask>

#include <filesystem>
#include <functional>

struct StoreProbes {
    /// One project folder's state, fetching from GitHub first when asked (`Git::status`).
    std::function<QCoro::Task<LocalStatus>(std::filesystem::path folder, bool fetch)> status;
    /// True when git can run here (`Tools::gitInstalled`).
    std::function<QCoro::Task<bool>()> gitInstalled;

    /// The real git.
    static StoreProbes system();
};
