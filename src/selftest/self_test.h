#pragma once

// The built-in self-test: a scripted walk through the situations the app must handle, played out
// against bare repositories that stand in for GitHub, in a temporary folder removed at the end.
// No window, no store, no GitHub tool and no network. One line per check and a summary go to
// standard output.
//
//     bool allPassed = co_await SelfTest::run();
//
// The checks come in groups that run one after another on one `Run`; each group sees what the
// earlier ones left. A failing check never stops the run. Each group names the checks it must
// reach; one it did not reach (the group stopped early, or could not run at all) is printed as a
// failed check, so a run never passes by leaving checks out.

#include "selftest/self_test_run.h"

#include <QCoroTask>
#include <QStringList>

#include <concepts>
#include <functional>
#include <string>
#include <vector>

namespace SelfTest {

/// One group of checks: the coroutine that runs them and the names of the checks it must reach,
/// in order, those shown only on failure included.
struct CheckGroup {
    /// Awaited in turn. Must not capture (it is a coroutine); bind values to its parameters.
    using Body = std::function<QCoro::Task<>(Run &run)>;

    template <class F>
    requires std::constructible_from<Body, F> CheckGroup(F body, QStringList checks = {})
        : body(std::move(body)), checks(std::move(checks)) {}

    Body body;
    QStringList checks;
};

/// Hands out the publish step that makes the bare repository `bare` the folder's origin and pushes
/// there (`Run::pushTo`). A seam: tests hand in one that fails.
using PushStep = std::function<Publish(std::filesystem::path bare)>;

/// The groups of a full run, in order: the git checks, then the Claude-settings, auto-save and
/// backup checks.
std::vector<CheckGroup> standardGroups(PushStep pushTo = Run::pushTo);

/// The prefix of a run's temporary root (a HeldFolder).
inline const std::string runFolderPrefix = "foldwright-selftest-";

/// The full run: `run(standardGroups(), printToStandardOutput)`. True when every check passed.
QCoro::Task<bool> run();

/// Removes the roots that ended runs left behind, makes the temporary root
/// "foldwright-selftest-XXXXXXXX" in the user's temporary folder and holds it for the run, points
/// the children's home and git configuration into it (so the person's own settings and folders
/// play no part), runs `groups`, prints the summary, removes the root and restores the
/// environment. True when every check passed and every group reached all of its checks.
QCoro::Task<bool> run(std::vector<CheckGroup> groups, Printer print);

} // namespace SelfTest
