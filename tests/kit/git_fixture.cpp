#include "kit/git_fixture.h"

#include "kit/wait.h"
#include "platform/byte_text.h"
#include "tools/shell.h"

namespace kit {

ShellResult runBlocking(const QString &program, const QStringList &args,
                        const std::optional<std::filesystem::path> &cwd, const QMap<QString, QString> &env,
                        const std::optional<QString> &input, double timeoutSeconds) {
    // aside runs the blocking call away from the calling thread and hands back its result, so this
    // thread never waits on the child itself.
    return aside([&] { return Shell::runBlocking(program, args, cwd, env, input, timeoutSeconds); });
}

ShellResult runNow(const QString &program, const QStringList &args, const std::filesystem::path &cwd) {
    std::optional<std::filesystem::path> dir;
    // An empty path means no working directory at all, passed as none rather than as an empty
    // path.
    if (!cwd.empty()) dir = cwd;
    // The app's child environment, no standard input, and a 60-second limit.
    return runBlocking(program, args, dir, Shell::environment(), std::nullopt, 60);
}

std::string git(const std::filesystem::path &cwd, const QStringList &args) {
    ShellResult r = runNow(QStringLiteral("/usr/bin/git"), args, cwd);
    // ADD_FAILURE marks the test failed without stopping it, so the trimmed output, possibly
    // empty, is still returned.
    if (!r.ok())
        ADD_FAILURE() << "git " << args.join(u' ').toStdString() << " in " << cwd << " failed: " << r.err.toStdString();
    return r.trimmedOut().toStdString();
}

void RepoTest::killGitAt(GitStep step, const std::filesystem::path &pidFile, const std::string &pattern) {
    namespace fs = std::filesystem;
    const fs::path config = home() / ".gitconfig";
    const fs::path script = root() / "kill-git.sh";
    const fs::path saved = root() / "gitconfig-before-kill";
    // Saved only once: a second killGitAt before letGitRun must start from the original config,
    // not from one that already holds a kill hook.
    if (!fs::exists(saved)) fs::copy_file(config, saved);
    std::string kill = "#!/bin/sh\n";
    // With a pid file, the script first kills the process whose id the file holds, then its own
    // process group.
    if (!pidFile.empty()) kill += "read pid < '" + pidFile.string() + "'\nkill -9 \"$pid\"\n";
    // git's process group: git, the git it started for the other side, and this script.
    kill += "kill -9 0\n";
    writeFile(script, kill);
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::replace);
    std::string lines = readFile(saved);
    // fetch hooks the pack step of the serving side; checkout gives matching files a smudge filter
    // that runs the script.
    if (step == GitStep::fetch) {
        // Runs in place of the pack GitHub's side would send.
        lines += "[uploadpack]\n\tpackObjectsHook = " + script.string() + "\n";
    } else {
        const fs::path attributes = root() / "kill-attributes";
        // With the default pattern "*", every file gets the filter, so the first file written
        // during the checkout runs the script.
        writeFile(attributes, pattern + " filter=kill\n");
        lines += "[core]\n\tattributesFile = " + attributes.string() +
                 "\n[filter \"kill\"]\n\tsmudge = " + script.string() + "\n";
    }
    // The config is rebuilt from the saved copy each time, so only the hook of the latest call is
    // active.
    writeFile(config, lines);
}

void RepoTest::letGitRun() {
    namespace fs = std::filesystem;
    const fs::path saved = root() / "gitconfig-before-kill";
    // Without a saved copy, killGitAt was never called and .gitconfig is left as it is.
    if (!fs::exists(saved)) return;
    fs::remove(home() / ".gitconfig");
    // Moving the saved copy back also lets a later killGitAt save a fresh one.
    fs::rename(saved, home() / ".gitconfig");
}

std::filesystem::path RepoTest::makeProject(const std::string &owner, const std::string &name,
                                            const std::filesystem::path &dest, bool archived) {
    makeGitHubRepo(owner, name, false, archived);
    return cloneFromGitHub(owner, name, dest);
}

std::filesystem::path RepoTest::makeGitHubRepo(const std::string &owner, const std::string &name, bool empty,
                                               bool archived) {
    GitHubRepoOptions options;
    // Without files, addRepo makes a repository with no commit and no default branch.
    if (!empty) options.files = {{"README.md", "# " + name + "\n"}};
    options.archived = archived;
    return fakeGitHub().addRepo(owner, name, options);
}

std::filesystem::path RepoTest::cloneFromGitHub(const std::string &owner, const std::string &name,
                                                const std::filesystem::path &dest) {
    std::filesystem::create_directories(dest.parent_path());
    // The public address reaches the bare repository through the test's git config (insteadOf).
    git(dest.parent_path(), {"clone", "--quiet", QString::fromStdString("https://github.com/" + owner + "/" + name),
                             ByteText::fromPath(dest)});
    return dest;
}

void RepoTest::commitFile(const std::filesystem::path &repo, const std::string &file, const std::string &text,
                          const std::string &message) {
    writeFile(repo / file, text);
    git(repo, {"add", "-A"});
    git(repo, {"commit", "--quiet", "-m", QString::fromStdString(message)});
}

void RepoTest::commitOnGitHub(const std::string &owner, const std::string &name, int count, const std::string &file) {
    // Written straight into the bare repository: what a clone, commits and a push would leave.
    std::filesystem::path bare = github() / owner / (name + ".git");
    std::error_code ec;
    // Falls back to <owner>/<name> without .git when that folder is not there.
    if (!std::filesystem::is_directory(bare, ec)) bare = github() / owner / name;
    std::vector<BareCommit> commits;
    for (int i = 0; i < count; ++i)
        commits.push_back({"remote " + std::to_string(i), {{file, "remote change " + std::to_string(i) + "\n"}}});
    commitToBare(bare, commits);
}

} // namespace kit
