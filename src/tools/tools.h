#pragma once

// Where the two outside tools live.

#include "tools/tool_version.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tools {

/// git is always the system's own.
inline constexpr const char *git = "/usr/bin/git";

/// The variable that replaces every place the app looks for a program by name: a list of folders
/// separated by ":" (empty entries are passed over, so an empty list finds nothing). While it is
/// set, `gh` is looked for only in those folders, in order, and `confineProgramSearch` makes them
/// the process's PATH, where Qt looks for the desktop's helpers (the browser opener). Nobody sets
/// it in normal use, and then nothing changes; the test kit sets it, so that no test can run a
/// program that happens to be installed on the machine. git (`Tools::git`) and the system's own
/// programs the app starts by absolute path are not looked up, and children keep their fixed
/// PATH (`Shell::basePath`).
inline constexpr const char *searchPathVariable = "FOLDWRIGHT_TOOL_PATH";

/// The folders of `searchPathVariable`; none while it is not set.
std::optional<QStringList> searchPathOverride();
/// When `searchPathVariable` is set, makes its folders this process's PATH; otherwise does
/// nothing. Called once at the start of the process.
void confineProgramSearch();

/// The GitHub tool: the first of `ghCandidates` that is a regular file the user may execute; a
/// folder named "gh" is passed over. Looked up afresh on every call, so a `gh` installed while the
/// app runs is found at the next use.
std::optional<QString> gh();

/// Git LFS, which stores large files outside the repository: the folders of `searchPathVariable`
/// when it is set, else the places packages install it and the folders of this process's PATH.
/// Looked up afresh on every call.
std::optional<QString> gitLfs();

/// Where `gh` is looked for, in order: the folders of `searchPathVariable` when it is set, else
/// `builtInGhCandidates` and then the folders of this process's PATH.
QStringList ghCandidates();
/// Beside our own executable first (an installed app may carry one), then the usual install
/// places, the distribution's package last.
QStringList builtInGhCandidates();
/// "gh" in each folder of `path` (a PATH text), in order; relative folders (which would name a
/// different place from every working folder) and repeats are passed over.
QStringList ghOnPath(const QString &path);
/// The first candidate that is a regular file the user may execute.
std::optional<QString> firstRunnable(const QStringList &candidates);

/// The folder of our own executable, when it is known.
std::optional<QString> ownExecutableFolder();

/// The oldest git the app works with throughout: `init -b` came with 2.28, and the status check
/// hands its own settings to git as GIT_CONFIG_COUNT entries, which git reads since 2.31 (an older
/// git would pass them over silently and run a filter the repository names).
inline constexpr ToolVersion minimumGit{2, 31, 0};

/// What `/usr/bin/git --version` said.
struct GitCheck {
    /// git ran within 10 seconds and exited with 0.
    bool runs = false;
    /// The version it named, if it named one.
    std::optional<ToolVersion> version{};

    /// git runs but is older than `minimumGit`.
    bool tooOld() const { return runs && version && *version < minimumGit; }
    /// git runs and is new enough (or named no version to hold against it).
    bool usable() const { return runs && !tooOld(); }
    bool operator==(const GitCheck &) const = default;
};

/// Runs `/usr/bin/git --version` once: whether git can run here, and which one it is.
QCoro::Task<GitCheck> checkGit();

/// The sentence for a git of `version`, older than `minimumGit`: which git is needed.
QString oldGitText(const QString &version);

} // namespace Tools
