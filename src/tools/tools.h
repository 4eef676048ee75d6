#pragma once

// Where the two outside tools live.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tools {

/// git is always the system's own.
inline constexpr const char *git = "/usr/bin/git";

/// The GitHub tool: beside our own executable first (an installed app may carry one), then the
/// usual install places, the distribution's package last. Only a regular file the user may
/// execute counts; a folder named "gh" is passed over. Looked up afresh on every call, so a `gh`
/// installed while the app runs is found at the next use.
std::optional<QString> gh();

/// Where `gh` is looked for, in order.
QStringList ghCandidates();
/// The first candidate that is a regular file the user may execute.
std::optional<QString> firstRunnable(const QStringList &candidates);

/// The folder of our own executable, when it is known.
std::optional<QString> ownExecutableFolder();

/// True when git can run here (`/usr/bin/git --version` succeeds within 10 seconds).
QCoro::Task<bool> gitInstalled();

} // namespace Tools
