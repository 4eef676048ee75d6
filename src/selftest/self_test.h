#pragma once

// The built-in self-test: a scripted walk through the situations the app must handle, played out
// against bare repositories that stand in for GitHub, in a temporary folder removed at the end.
// No window, no store, no GitHub tool and no network. One line per check and a summary go to
// standard output.
//
//     bool allPassed = co_await SelfTest::run();
//
// The checks come in groups that run one after another on one `Run`; each group sees what the
// earlier ones left. A failing check never stops the run.

#include "selftest/self_test_run.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace SelfTest {

/// One group of checks, awaited in turn. Must not capture (it is a coroutine).
using CheckGroup = std::function<QCoro::Task<>(Run &run)>;

/// The groups of a full run, in order. The Claude settings, auto-save and backup checks join this
/// list after the git checks.
std::vector<CheckGroup> standardGroups();

/// The full run: `run(standardGroups(), printToStandardOutput)`. True when every check passed.
QCoro::Task<bool> run();

/// Makes the temporary root "foldwright-selftest-XXXXXXXX" in the user's temporary folder, points
/// the children's home and git configuration into it (so the person's own settings and folders
/// play no part), runs `groups`, prints the summary, removes the root and restores the
/// environment. True when every check passed.
QCoro::Task<bool> run(std::vector<CheckGroup> groups, Printer print);

} // namespace SelfTest
