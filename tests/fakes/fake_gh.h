#pragma once

// Pieces shared by the fake `gh`'s source files. See fake_gh.cpp for what the fake answers and
// where it keeps its state.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fakegh {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

/// What one command answers: exit code and the two output streams.
struct Reply {
    int exit = 0;
    std::string out;
    std::string err;
};

inline Reply fail(int exit, std::string err) { return Reply{exit, std::string(), std::move(err)}; }
inline Reply notFound() { return fail(1, "gh: Not Found (HTTP 404)\n"); }

/// Set by a "createOnly" rule: `repo create` stops before its push.
extern bool skipPush;

fs::path stateFolder();
/// Where the bare repositories live: <github>/<owner>/<name>.git.
fs::path githubFolder();

std::string readFile(const fs::path &path);
void writeFile(const fs::path &path, const std::string &text);
std::string trim(std::string s);
std::optional<std::string> readState(const std::string &name);

/// The signed-in login, from user.json; "" when unknown.
std::string userLogin();
/// The organizations' logins, from the orgs file, blank lines dropped and lines trimmed.
std::vector<std::string> orgLogins();

/// The value after `flag` ("--limit" 5, or "--limit=5"); absent when the flag is not there.
std::optional<std::string> option(const Args &args, const std::string &flag, const std::string &shortFlag = "");
bool hasFlag(const Args &args, const std::string &flag);

std::string base64Encode(const std::string &bytes);
/// Standard base64; absent on any character outside the alphabet or a bad length.
std::optional<std::string> base64Decode(const std::string &text);

struct GitResult {
    int status = -1;
    std::string out;
    std::string err;
    bool ok() const { return status == 0; }
    std::string line() const { return trim(out); }
};
/// Runs /usr/bin/git with `args`, extra environment entries and standard input.
GitResult runGit(const Args &args, const std::map<std::string, std::string> &env = {}, const std::string &input = {});

/// The bare repository <github>/<owner>/<name>.git, matched without regard to case like GitHub;
/// absent when there is none.
std::optional<fs::path> findRepo(const std::string &owner, const std::string &name);

/// Holds an exclusive lock on the state folder while state files change.
class StateLock {
public:
    StateLock();
    ~StateLock();
    StateLock(const StateLock &) = delete;
    StateLock &operator=(const StateLock &) = delete;

private:
    int fd_ = -1;
};

Reply repoCommand(const Args &args);
/// `api repos/<owner>/<name>/...`: contents, readme and the repository itself.
Reply repoApi(const std::string &method, const std::string &path, const Args &args, const std::string &input);

} // namespace fakegh
