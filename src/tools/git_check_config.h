#pragma once

// What keeps a background check (a status query, the automatic fetch) from running any program
// that a repository's own configuration names. A folder copied from someone else can carry a
// `.git/config` that names a program for git to run; nobody clicked anything, so nothing of it
// may run. Actions the person asks for (Save, Pull, Sync, Download) keep git's normal behaviour.
//
// Switched off, each checked by a test that names a marker-writing program:
//   core.fsmonitor                  -c core.fsmonitor=false
//   hooks (reference-transaction…)  -c core.hooksPath=/dev/null (also reaches git's own children)
//   filter.<driver>.clean/process   the drivers the repository's own files define are emptied
//                                   (GIT_CONFIG_COUNT; a driver's name may hold any character);
//                                   "lfs" becomes Git LFS's standard filter, run from where it
//                                   is installed on this computer, when it is
//                                   (`uncheckedFilters` names the others)
//   submodules' own configuration   status looks no deeper than a submodule's commit
//                                   (--ignore-submodules=dirty), fetch does not recurse
//   remote.<name>.uploadpack        fetch --upload-pack=git-upload-pack (the first value wins,
//                                   so no -c can replace it)
//   core.sshCommand                 -c core.sshCommand="${GIT_SSH:-ssh}": the person's GIT_SSH
//                                   or plain ssh (GIT_SSH_COMMAND, theirs, still wins)
//   credential helpers              -c credential.helper= empties the list, also the helpers
//                                   given for one address; `gh` is added back when there is one
//   core.askPass                    GIT_ASKPASS is set empty for every child (Shell)
//   core.gitProxy                   GIT_PROXY_COMMAND= (the first value wins in the config)
//   core.alternateRefsCommand       -c core.alternateRefsCommand= (nothing to run)
//   ext:: addresses                 -c protocol.ext.allow=never
//   a partial clone's lazy fetch    GIT_ALLOW_PROTOCOL= (no transport at all) for every check
//   (the promisor's uploadpack)     but the fetch itself
//
// A check also looks at the folder's own repository only: git does not look above the folder
// for one (GIT_CEILING_DIRECTORIES), so a plain folder inside another clone is no working copy.
// And it leaves the repository as it found it: no automatic maintenance or garbage collection
// after a fetch (-c maintenance.auto=false -c gc.auto=0).

#include "tools/git.h"
#include "tools/shell.h"

#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Git {

struct CheckConfig {
    /// git's own options, before the subcommand.
    QStringList options;
    /// Extra environment entries for the child.
    Shell::Environment environment;
};

/// The options and environment of a background check in `folder`.
CheckConfig checkConfig(const std::filesystem::path &folder, Reach reach);

/// The filter drivers the repository's own files define that a check cannot run: every one but
/// Git LFS's, and that one too while Git LFS is not installed. Files that use one of them cannot
/// be compared with what git holds.
std::vector<std::string> uncheckedFilters(const std::filesystem::path &folder);

/// The repository stores files with Git LFS (its configuration or its top ".gitattributes" names
/// the "lfs" filter) and Git LFS is not installed on this computer.
bool needsMissingGitLfs(const std::filesystem::path &folder);

/// The options of a background fetch, after "fetch": no submodules, no configured upload-pack.
QStringList checkFetchOptions();

/// What a repository's own configuration files hold, as far as the checks need it.
struct RepositoryConfig {
    /// The filter drivers they define (with what they include), as git would name them.
    std::vector<std::string> filterDrivers;
    /// Every core.worktree value, as written (relative to the git folder unless absolute).
    std::vector<std::string> worktrees;
    /// One of the files (the configuration, an included file, "commondir") is something other
    /// than a small plain file, or cannot be read: git would stall on it, read without end, or
    /// refuse it.
    bool damaged = false;
    /// One of the files is there but this user may not read it.
    bool forbidden = false;
};

/// The repository's shared git folder: a linked worktree's "commondir", else `gitDir` itself.
/// None when "commondir" is there but cannot be read safely.
std::optional<std::filesystem::path> commonDirectory(const std::filesystem::path &gitDir);

/// Reads the configuration of the repository whose git folder is `gitDir` (a linked worktree's
/// shared one too), following includes; no file is read past `largestGitFile`.
RepositoryConfig readRepositoryConfig(const std::filesystem::path &gitDir);

} // namespace Git
