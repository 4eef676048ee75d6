#pragma once

// Ways a working copy ends up with a conflict waiting for a person, for the status and save
// tests. Each leaves README.md unmerged; only some leave a marker in the git folder.

#include "kit/git_fixture.h"

#include <filesystem>
#include <string>

namespace conflicts {

enum class How { stashPop, stashApply, mergeSquash, merge };

inline const char *name(How how) {
    switch (how) {
    case How::stashPop: return "StashPop";
    case How::stashApply: return "StashApply";
    case How::mergeSquash: return "MergeSquash";
    case How::merge: return "Merge";
    }
    return "";
}

/// Leaves README.md in `work` (a clone with commits, on main) unmerged, the way `how` does.
inline void leave(const std::filesystem::path &work, How how) {
    using kit::git;
    auto commitReadme = [&](const std::string &text) {
        kit::writeFile(work / "README.md", text);
        git(work, {"commit", "-qam", "readme"});
    };
    switch (how) {
    case How::stashPop:
    case How::stashApply:
        kit::writeFile(work / "README.md", "stashed\n");
        git(work, {"stash", "-q"});
        commitReadme("committed\n");
        EXPECT_FALSE(kit::runNow("/usr/bin/git", {"stash", how == How::stashPop ? "pop" : "apply"}, work).ok());
        break;
    case How::mergeSquash:
    case How::merge:
        git(work, {"checkout", "-q", "-b", "other"});
        commitReadme("other\n");
        git(work, {"checkout", "-q", "main"});
        commitReadme("main\n");
        if (how == How::mergeSquash)
            EXPECT_FALSE(kit::runNow("/usr/bin/git", {"merge", "--squash", "other"}, work).ok());
        else
            EXPECT_FALSE(kit::runNow("/usr/bin/git", {"merge", "other"}, work).ok());
        break;
    }
    EXPECT_EQ(git(work, {"diff", "--name-only", "--diff-filter=U"}), "README.md");
}

} // namespace conflicts
