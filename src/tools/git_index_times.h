#pragma once

// git keeps each tracked file's times and size in its index; while they match the file, a status
// check believes the file unchanged without reading it. Checks run with --no-optional-locks, so
// they never write fresher times back: after the times change (a copy without -p, a restore from
// a backup) every check would read every tracked file again, for ever.
//
// So a check asks git how many files it had to read in full (git's trace of the index refresh)
// and, when more were read than turned out changed, refreshes the saved times once:
//
//     ShellResult listing = co_await Git::check(args, folder, timeout, Reach::localOnly,
//                                               Git::readAgainTrace());
//     if (Git::filesReadAgain(listing.err) > changedTracked) co_await Git::refreshIndexTimes(folder);
//
// The refresh reads the files without any lock and then takes the index lock only for the moment
// of writing, only when nobody holds it, never waiting for it: the person's own git keeps the
// index whenever it wants it.

#include "tools/shell.h"

#include <QCoroTask>
#include <QString>

#include <filesystem>

namespace Git {

/// The environment that makes git report, on standard error, the files it read in full.
Shell::Environment readAgainTrace();

/// How many tracked files git read in full because their saved times did not match, from the
/// standard error of a command run with `readAgainTrace`; 0 when it said nothing of it.
long long filesReadAgain(const QString &err);

/// Writes the files' current times into the index, taking its lock only at the end and only when
/// it is free; waits for nothing and fails quietly (the next check tries again).
QCoro::Task<void> refreshIndexTimes(std::filesystem::path folder);

} // namespace Git
