#pragma once

// The test side of the fake `gh`: sets up who is signed in, the organizations, the repositories
// and their files, tells the fake to fail, and reads back every call it answered. It writes the
// state files that tests/fakes/fake_gh.cpp describes; the repositories are bare git repositories
// at <github>/<owner>/<name>.git, the same folder that git reaches as https://github.com/.
//
//     kit::FakeGitHub github = fakeGitHub();
//     github.signIn("alice", 42);
//     github.addRepo("acme", "site");
//     github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 1, .err = "HTTP 502"});
//     ... run the code under test ...
//     EXPECT_EQ(github.calls().back().args, (std::vector<std::string>{"repo", "list", ...}));

#include <nlohmann/json.hpp>

#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit {

/// One call the fake answered, as it logged it.
struct GhCall {
    std::vector<std::string> args;
    /// Standard input, for the commands that read it (`--input -`, `auth git-credential`).
    std::string input;
    /// The whole log line: also "pid", "cwd", "env", "stdinIsNull", "ownGroup".
    nlohmann::json entry;
};

/// Makes the fake answer matching calls with a failure, or only late.
struct GhFailure {
    /// The call's arguments; with `prefix`, only its first arguments.
    std::vector<std::string> args;
    bool prefix = false;
    /// The exit code; none = answer normally after the sleep.
    std::optional<int> exit = 1;
    std::string err{};
    std::string out{};
    double sleepSeconds = 0;
    /// How many matching calls it answers; 0 = all of them.
    int times = 0;
    /// Ends the calling process (SIGKILL) after the sleep, as if the app were killed meanwhile.
    bool killParent = false;
    /// `repo create` makes the repository and its remote but stops before the push.
    bool createOnly = false;
    /// Bytes of filler written to standard output before the answer; negative: without end.
    std::optional<long long> floodBytes{};
};

struct GitHubRepoOptions {
    bool isPrivate = true;
    bool archived = false;
    std::string description{};
    /// Files of the first commit; none makes an empty repository (no default branch).
    std::map<std::string, std::string> files{};
    std::string branch = "main";
};

class FakeGitHub {
public:
    FakeGitHub(std::filesystem::path state, std::filesystem::path github);

    /// Signed in as `login`: a token and the user reply.
    void signIn(const std::string &login, std::int64_t id = 1, const std::optional<std::string> &name = std::nullopt,
                const std::string &token = "gho_test_token");
    /// The token file as written; none signs out.
    void setToken(const std::optional<std::string> &raw);
    /// What `api user` prints.
    void setUserReply(const std::string &raw);
    /// The organizations, one login a line.
    void setOrgs(const std::vector<std::string> &logins);
    /// What the organizations listing prints, exactly.
    void setOrgsOutput(const std::string &raw);
    /// The steps of `auth login` (see fake_gh.cpp).
    void setLoginScript(const nlohmann::json &steps);
    /// The version the fake claims ("2.4.0"); below 2.17 it has no `auth token`, like the real one.
    void setVersion(const std::string &version);

    void failWhen(const GhFailure &failure);
    void clearFailures();

    std::filesystem::path repoPath(const std::string &owner, const std::string &name) const;
    std::filesystem::path addRepo(const std::string &owner, const std::string &name,
                                  const GitHubRepoOptions &options = {});
    /// Renames `owner`/`from` to `to` (under `toOwner`, a transfer, when given); the old name
    /// stays as GitHub keeps it: git still reaches the repository there and the API answers for it.
    void renameRepo(const std::string &owner, const std::string &from, const std::string &to,
                    const std::optional<std::string> &toOwner = std::nullopt);
    bool hasRepo(const std::string &owner, const std::string &name) const;
    std::string description(const std::string &owner, const std::string &name) const;
    bool isPrivate(const std::string &owner, const std::string &name) const;
    /// Commits `text` as `file` on the repository's default branch.
    void putFile(const std::string &owner, const std::string &name, const std::string &file, const std::string &text,
                 const std::string &message = "update");
    /// The file on the default branch; none when there is no such file.
    std::optional<std::string> file(const std::string &owner, const std::string &name, const std::string &file) const;
    /// The blob id GitHub reports for the file.
    std::optional<std::string> fileSha(const std::string &owner, const std::string &name,
                                       const std::string &file) const;
    int commitCount(const std::string &owner, const std::string &name) const;

    std::vector<GhCall> calls() const;
    void clearCalls();

private:
    std::filesystem::path state_;
    std::filesystem::path github_;
};

/// The arguments as the app passes them.
std::vector<std::string> toArgs(const QStringList &args);

/// One commit for `commitToBare`: its message and the files it writes (path, text).
struct BareCommit {
    std::string message;
    std::vector<std::pair<std::string, std::string>> files;
};
/// Commits, as Test Person, on the branch the bare repository's HEAD names, on top of what it holds.
void commitToBare(const std::filesystem::path &bare, const std::vector<BareCommit> &commits);

} // namespace kit
