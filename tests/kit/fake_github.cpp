#include "kit/fake_github.h"

#include "kit/temp_home.h"
#include "tools/shell.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kit {
namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

ShellResult gitAt(const std::filesystem::path &bare, QStringList args, const Shell::Environment &env = {},
                  const std::optional<QString> &input = std::nullopt) {
    args.prepend(q("--git-dir=" + bare.string()));
    return Shell::runBlocking(QStringLiteral("/usr/bin/git"), args, std::nullopt, Shell::environment(env), input, 60);
}

std::string must(const ShellResult &r, const char *what) {
    if (!r.ok()) ADD_FAILURE() << "fake GitHub: " << what << " failed: " << r.err.toStdString();
    return r.trimmedOut().toStdString();
}

} // namespace

FakeGitHub::FakeGitHub(std::filesystem::path state, std::filesystem::path github)
    : state_(std::move(state)), github_(std::move(github)) {}

void FakeGitHub::signIn(const std::string &login, std::int64_t id, const std::optional<std::string> &name,
                        const std::string &token) {
    setToken(token + "\n");
    nlohmann::json user{{"login", login}, {"id", id}, {"type", "User"}};
    user["name"] = name ? nlohmann::json(*name) : nlohmann::json();
    setUserReply(user.dump(2) + "\n");
}

void FakeGitHub::setToken(const std::optional<std::string> &raw) {
    std::error_code ec;
    if (raw)
        writeFile(state_ / "token", *raw);
    else
        std::filesystem::remove(state_ / "token", ec);
}

void FakeGitHub::setUserReply(const std::string &raw) { writeFile(state_ / "user.json", raw); }

void FakeGitHub::setOrgs(const std::vector<std::string> &logins) {
    std::string text;
    for (const auto &login : logins)
        text += login + "\n";
    setOrgsOutput(text);
}

void FakeGitHub::setOrgsOutput(const std::string &raw) { writeFile(state_ / "orgs", raw); }

void FakeGitHub::setLoginScript(const nlohmann::json &steps) { writeFile(state_ / "login.json", steps.dump(2)); }

void FakeGitHub::failWhen(const GhFailure &failure) {
    auto rules = nlohmann::json::parse(readFile(state_ / "failures.json"), nullptr, false);
    if (!rules.is_array()) rules = nlohmann::json::array();
    nlohmann::json rule{{failure.prefix ? "prefix" : "args", failure.args},
                        {"stderr", failure.err},
                        {"stdout", failure.out},
                        {"sleep", failure.sleepSeconds}};
    if (failure.exit) rule["exit"] = *failure.exit;
    if (failure.times > 0) rule["times"] = failure.times;
    if (failure.killParent) rule["killParent"] = true;
    if (failure.createOnly) rule["createOnly"] = true;
    rules.push_back(rule);
    writeFile(state_ / "failures.json", rules.dump(2));
}

void FakeGitHub::clearFailures() {
    std::error_code ec;
    std::filesystem::remove(state_ / "failures.json", ec);
}

std::filesystem::path FakeGitHub::repoPath(const std::string &owner, const std::string &name) const {
    return github_ / owner / (name + ".git");
}

std::filesystem::path FakeGitHub::addRepo(const std::string &owner, const std::string &name,
                                          const GitHubRepoOptions &options) {
    const auto bare = repoPath(owner, name);
    std::filesystem::create_directories(bare);
    must(gitAt(bare, {"init", "--quiet", "--bare", q("--initial-branch=" + options.branch)}), "init");
    must(gitAt(bare, {"config", "fakegh.private", options.isPrivate ? "true" : "false"}), "config");
    must(gitAt(bare, {"config", "fakegh.archived", options.archived ? "true" : "false"}), "config");
    writeFile(bare / "description", options.description + "\n");
    for (const auto &[file, text] : options.files)
        putFile(owner, name, file, text, "add " + file);
    return bare;
}

bool FakeGitHub::hasRepo(const std::string &owner, const std::string &name) const {
    std::error_code ec;
    return std::filesystem::is_directory(repoPath(owner, name), ec);
}

std::string FakeGitHub::description(const std::string &owner, const std::string &name) const {
    std::string text = readFile(repoPath(owner, name) / "description");
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool FakeGitHub::isPrivate(const std::string &owner, const std::string &name) const {
    return gitAt(repoPath(owner, name), {"config", "--bool", "fakegh.private"}).trimmedOut() == "true";
}

void FakeGitHub::putFile(const std::string &owner, const std::string &name, const std::string &file,
                         const std::string &text, const std::string &message) {
    const auto bare = repoPath(owner, name);
    const Shell::Environment env{{"GIT_INDEX_FILE", q((state_ / "kit-index").string())},
                                 {"GIT_AUTHOR_NAME", "Test Person"},
                                 {"GIT_AUTHOR_EMAIL", "test@example.com"},
                                 {"GIT_COMMITTER_NAME", "Test Person"},
                                 {"GIT_COMMITTER_EMAIL", "test@example.com"}};
    const std::string blob = must(gitAt(bare, {"hash-object", "-w", "--stdin"}, env, q(text)), "hash-object");
    const ShellResult parent = gitAt(bare, {"rev-parse", "--verify", "--quiet", "HEAD^{commit}"});
    if (parent.ok())
        must(gitAt(bare, {"read-tree", "HEAD"}, env), "read-tree");
    else
        must(gitAt(bare, {"read-tree", "--empty"}, env), "read-tree");
    must(gitAt(bare, {"update-index", "--add", "--cacheinfo", q("100644," + blob + "," + file)}, env), "update-index");
    const std::string tree = must(gitAt(bare, {"write-tree"}, env), "write-tree");
    QStringList commitArgs{"commit-tree", q(tree), "-m", q(message)};
    if (parent.ok()) commitArgs << "-p" << parent.trimmedOut();
    const std::string commit = must(gitAt(bare, commitArgs, env), "commit-tree");
    must(gitAt(bare, {"update-ref", "HEAD", q(commit)}), "update-ref");
    std::error_code ec;
    std::filesystem::remove(state_ / "kit-index", ec);
}

std::optional<std::string> FakeGitHub::file(const std::string &owner, const std::string &name,
                                            const std::string &file) const {
    const ShellResult r = gitAt(repoPath(owner, name), {"cat-file", "blob", q("HEAD:" + file)});
    if (!r.ok()) return std::nullopt;
    return r.out.toStdString();
}

std::optional<std::string> FakeGitHub::fileSha(const std::string &owner, const std::string &name,
                                               const std::string &file) const {
    const ShellResult r = gitAt(repoPath(owner, name), {"rev-parse", "--verify", "--quiet", q("HEAD:" + file)});
    if (!r.ok()) return std::nullopt;
    return r.trimmedOut().toStdString();
}

int FakeGitHub::commitCount(const std::string &owner, const std::string &name) const {
    const ShellResult r = gitAt(repoPath(owner, name), {"rev-list", "--count", "HEAD"});
    return r.ok() ? r.trimmedOut().toInt() : 0;
}

std::vector<GhCall> FakeGitHub::calls() const {
    std::vector<GhCall> calls;
    std::istringstream lines(readFile(state_ / "calls.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object()) continue;
        calls.push_back(
            GhCall{entry["args"].get<std::vector<std::string>>(), entry["stdin"].get<std::string>(), entry});
    }
    return calls;
}

void FakeGitHub::clearCalls() {
    std::error_code ec;
    std::filesystem::remove(state_ / "calls.jsonl", ec);
}

std::vector<std::string> toArgs(const QStringList &args) {
    std::vector<std::string> out;
    for (const QString &a : args)
        out.push_back(a.toStdString());
    return out;
}

} // namespace kit
