#include "kit/git_fixture.h"

#include "platform/byte_text.h"
#include "tools/shell.h"

namespace kit {

ShellResult runNow(const QString &program, const QStringList &args, const std::filesystem::path &cwd) {
    std::optional<std::filesystem::path> dir;
    if (!cwd.empty()) dir = cwd;
    return Shell::runBlocking(program, args, dir, Shell::environment(), std::nullopt, 60);
}

std::string git(const std::filesystem::path &cwd, const QStringList &args) {
    ShellResult r = runNow(QStringLiteral("/usr/bin/git"), args, cwd);
    if (!r.ok())
        ADD_FAILURE() << "git " << args.join(u' ').toStdString() << " in " << cwd << " failed: " << r.err.toStdString();
    return r.trimmedOut().toStdString();
}

std::filesystem::path RepoTest::makeGitHubRepo(const std::string &owner, const std::string &name, bool empty) {
    const auto bare = github() / owner / (name + ".git");
    std::filesystem::create_directories(bare);
    git(bare, {"init", "--quiet", "--bare", "--initial-branch=main"});
    if (!empty) commitToBare(bare, {{"first", {{"README.md", "# " + name + "\n"}}}});
    return bare;
}

std::filesystem::path RepoTest::cloneFromGitHub(const std::string &owner, const std::string &name,
                                                const std::filesystem::path &dest) {
    std::filesystem::create_directories(dest.parent_path());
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
    if (!std::filesystem::is_directory(bare, ec)) bare = github() / owner / name;
    std::vector<BareCommit> commits;
    for (int i = 0; i < count; ++i)
        commits.push_back({"remote " + std::to_string(i), {{file, "remote change " + std::to_string(i) + "\n"}}});
    commitToBare(bare, commits);
}

} // namespace kit
