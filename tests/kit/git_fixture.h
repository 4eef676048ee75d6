#pragma once

// Real git for tests: bare repositories that stand in for GitHub, clones, commits and pushes.
// Helpers fail the test (not throw) when git refuses.

#include "kit/temp_home.h"
#include "tools/shell_result.h"

#include <QMap>
#include <QStringList>

namespace kit {

/// `Shell::runBlocking` for a test's own work: on a thread of its own, as the app's main thread
/// never waits for a child itself (a thread check holds it to that, the test's thread too).
ShellResult runBlocking(const QString &program, const QStringList &args,
                        const std::optional<std::filesystem::path> &cwd, const QMap<QString, QString> &env,
                        const std::optional<QString> &input, double timeoutSeconds);
/// Runs a program synchronously with the app's child environment.
ShellResult runNow(const QString &program, const QStringList &args, const std::filesystem::path &cwd = {});
/// Runs git in `cwd`; a failure fails the test. Answers the trimmed output.
std::string git(const std::filesystem::path &cwd, const QStringList &args);

/// Where `RepoTest::killGitAt` stops a git command.
enum class GitStep {
    /// During the fetch of a clone (or fetch), before GitHub's side sends anything.
    fetch,
    /// During a checkout, at the first file that a given .gitattributes pattern matches: the
    /// files before it are written, the index is not.
    checkout,
};

/// "DuringTheFetch" or "DuringTheCheckout", for the names of tests run at each step.
inline std::string stepName(GitStep step) { return step == GitStep::fetch ? "DuringTheFetch" : "DuringTheCheckout"; }

class RepoTest : public TempHome {
protected:
    /// From now on git is killed at `step`, with its whole process group and the process whose
    /// id is in `pidFile` when there is one (an app stand-in that runs git): the test's own git
    /// configuration runs a script there. `pattern` chooses the files of the checkout step.
    void killGitAt(GitStep step, const std::filesystem::path &pidFile = {}, const std::string &pattern = "*");
    /// git runs to its end again.
    void letGitRun();

    /// A project: the repository <owner>/<name> on GitHub (a bare repository with one commit,
    /// README.md, that the fake `gh` lists; archived if `archived`) and its clone at `dest`, which
    /// it answers. Tests make their projects with it, or with its two halves below.
    std::filesystem::path makeProject(const std::string &owner, const std::string &name,
                                      const std::filesystem::path &dest, bool archived = false);
    /// The GitHub half of `makeProject`: <github>/<owner>/<name>.git, with one commit (README.md)
    /// unless `empty`. Answers the bare repository.
    std::filesystem::path makeGitHubRepo(const std::string &owner, const std::string &name, bool empty = false,
                                         bool archived = false);
    /// The clone half: clones https://github.com/<owner>/<name> into `dest` (through the test's
    /// insteadOf).
    std::filesystem::path cloneFromGitHub(const std::string &owner, const std::string &name,
                                          const std::filesystem::path &dest);
    /// Writes a file, stages everything and commits.
    void commitFile(const std::filesystem::path &repo, const std::string &file, const std::string &text,
                    const std::string &message = "change");
    /// Adds `count` commits on GitHub's side, each writing `file`, on the branch its HEAD names.
    void commitOnGitHub(const std::string &owner, const std::string &name, int count = 1,
                        const std::string &file = "remote.txt");
};

} // namespace kit
