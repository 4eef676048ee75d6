#pragma once

// Where the two outside tools live.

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

/// Where `gh` is looked for, in order: the folders of `searchPathVariable` when it is set, else
/// `builtInGhCandidates`.
QStringList ghCandidates();
/// Beside our own executable first (an installed app may carry one), then the usual install
/// places, the distribution's package last.
QStringList builtInGhCandidates();
/// The first candidate that is a regular file the user may execute.
std::optional<QString> firstRunnable(const QStringList &candidates);

/// The folder of our own executable, when it is known.
std::optional<QString> ownExecutableFolder();

/// True when git can run here (`/usr/bin/git --version` succeeds within 10 seconds).
QCoro::Task<bool> gitInstalled();

} // namespace Tools
