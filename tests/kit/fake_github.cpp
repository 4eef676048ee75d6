/*
 * Backs a fake GitHub with two folders: a state folder of plain files (token, user.json, orgs,
 * login.json, version, failures.json, calls.jsonl) that the setters write and `calls` reads back,
 * and a folder of bare repositories laid out as <owner>/<name>.git. Every repository step runs
 * /usr/bin/git against the bare folder through `gitAt`, so no working tree is ever made. Commits
 * go in through `commitToBare`, which builds one `git fast-import` stream for a whole batch. Setup
 * failures become non-fatal test failures through `must` instead of stopping the test.
 */
#include "kit/fake_github.h"

#include "kit/git_fixture.h"
#include "kit/temp_home.h"
#include "tools/shell.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

namespace kit {
namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

// Prepends --git-dir so git treats `bare` as the repository; `input`, when given, is fed on
// standard input, which is how fast-import gets its stream.
ShellResult gitAt(const std::filesystem::path &bare, QStringList args, const Shell::Environment &env = {},
                  const std::optional<QString> &input = std::nullopt) {
    args.prepend(q("--git-dir=" + bare.string()));
    return kit::runBlocking(QStringLiteral("/usr/bin/git"), args, std::nullopt, Shell::environment(env), input, 60);
}

// Reports a failed command with its stderr but still returns the trimmed output, so the caller
// carries on after the test is marked failed.
std::string must(const ShellResult &r, const char *what) {
    if (!r.ok()) ADD_FAILURE() << "fake GitHub: " << what << " failed: " << r.err.toStdString();
    return r.trimmedOut().toStdString();
}

/// The branch a bare repository's HEAD names, as a full ref.
std::string headRef(const std::filesystem::path &bare) {
    // A bare HEAD normally reads "ref: refs/heads/trunk\n", which gives "refs/heads/trunk"; any
    // other content falls back to refs/heads/main.
    std::string head = readFile(bare / "HEAD");
    while (!head.empty() && (head.back() == '\n' || head.back() == '\r'))
        head.pop_back();
    const std::string prefix = "ref: ";
    return head.starts_with(prefix) ? head.substr(prefix.size()) : "refs/heads/main";
}

/// True when the repository has the ref (loose or packed).
bool hasRef(const std::filesystem::path &bare, const std::string &ref) {
    std::error_code ec;
    // Loose refs are files under the git folder; packed ones are "<sha> <ref>" lines in
    // packed-refs, hence the search for the space-led, newline-ended ref.
    if (std::filesystem::is_regular_file(bare / ref, ec)) return true;
    return readFile(bare / "packed-refs").find(" " + ref + "\n") != std::string::npos;
}

} // namespace

void commitToBare(const std::filesystem::path &bare, const std::vector<BareCommit> &commits) {
    // One `git fast-import` writes every commit: far fewer processes than committing through a
    // clone or git's plumbing one object at a time.
    const std::string ref = headRef(bare);
    // Raw fast-import identity: name, email, Unix time and zone, used as both author and
    // committer.
    const std::string who = "Test Person <test@example.com> " + std::to_string(std::time(nullptr)) + " +0000\n";
    const auto data = [](const std::string &text) {
        // Fast-import's exact-count form, e.g. "hi" becomes "data 2\nhi\n"; the trailing newline
        // is an allowed separator.
        return "data " + std::to_string(text.size()) + "\n" + text + "\n";
    };
    std::string stream;
    bool first = true;
    for (const BareCommit &commit : commits) {
        stream += "commit " + ref + "\nauthor " + who + "committer " + who + data(commit.message);
        // The first commit of the stream goes on top of what the branch holds; later ones follow it.
        if (first && hasRef(bare, ref)) stream += "from " + ref + "^0\n";
        first = false;
        for (const auto &[path, text] : commit.files)
            stream += "M 100644 inline " + path + "\n" + data(text);
        stream += "\n";
    }
    // Because each call starts from the branch tip through the `from` line, repeated calls stack
    // commits in order.
    must(gitAt(bare, {"fast-import", "--quiet"}, {}, QString::fromStdString(stream)), "fast-import");
}

FakeGitHub::FakeGitHub(std::filesystem::path state, std::filesystem::path github)
    : state_(std::move(state)), github_(std::move(github)) {}

void FakeGitHub::signIn(const std::string &login, std::int64_t id, const std::optional<std::string> &name,
                        const std::string &token) {
    setToken(token + "\n");
    nlohmann::json user{{"login", login}, {"id", id}, {"type", "User"}};
    // A missing name is written as JSON null rather than leaving the key out.
    user["name"] = name ? nlohmann::json(*name) : nlohmann::json();
    setUserReply(user.dump(2) + "\n");
}

void FakeGitHub::setToken(const std::optional<std::string> &raw) {
    std::error_code ec;
    // An empty optional deletes the token file; the error code swallows the case where it is
    // already gone.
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

void FakeGitHub::setVersion(const std::string &version) { writeFile(state_ / "version", version + "\n"); }

void FakeGitHub::failWhen(const GhFailure &failure) {
    // Parsed without exceptions, so a missing or malformed file gives a non-array value and the
    // list starts fresh; new rules are appended after older ones.
    auto rules = nlohmann::json::parse(readFile(state_ / "failures.json"), nullptr, false);
    if (!rules.is_array()) rules = nlohmann::json::array();
    // The match key is "prefix" or "args" depending on `failure.prefix`; the optional fields below
    // are written only when set, and `times` only when positive.
    nlohmann::json rule{{failure.prefix ? "prefix" : "args", failure.args},
                        {"stderr", failure.err},
                        {"stdout", failure.out},
                        {"sleep", failure.sleepSeconds}};
    if (failure.exit) rule["exit"] = *failure.exit;
    if (failure.times > 0) rule["times"] = failure.times;
    if (failure.killParent) rule["killParent"] = true;
    if (failure.createOnly) rule["createOnly"] = true;
    if (failure.floodBytes) rule["floodBytes"] = *failure.floodBytes;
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
    // The fake's own keys, written as `git config` would write them.
    writeFile(bare / "config", readFile(bare / "config") +
                                   "[fakegh]\n\tprivate = " + (options.isPrivate ? "true" : "false") +
                                   "\n\tarchived = " + (options.archived ? "true" : "false") + "\n");
    writeFile(bare / "description", options.description + "\n");
    std::vector<BareCommit> commits;
    for (const auto &[file, text] : options.files)
        commits.push_back({"add " + file, {{file, text}}});
    if (!commits.empty()) commitToBare(bare, commits);
    return bare;
}

void FakeGitHub::renameRepo(const std::string &owner, const std::string &from, const std::string &to,
                            const std::optional<std::string> &toOwner) {
    const std::string newOwner = toOwner.value_or(owner);
    std::filesystem::create_directories(github_ / newOwner);
    // After the move the old path becomes a relative symlink to the new one, so the old owner and
    // name still open the same repository and `hasRepo` answers true for both.
    std::filesystem::rename(repoPath(owner, from), repoPath(newOwner, to));
    std::filesystem::create_directory_symlink(std::filesystem::path("..") / newOwner / (to + ".git"),
                                              repoPath(owner, from));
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
    // Anything but "true", including a failed git call, counts as public.
    return gitAt(repoPath(owner, name), {"config", "--bool", "fakegh.private"}).trimmedOut() == "true";
}

void FakeGitHub::putFile(const std::string &owner, const std::string &name, const std::string &file,
                         const std::string &text, const std::string &message) {
    commitToBare(repoPath(owner, name), {{message, {{file, text}}}});
}

std::optional<std::string> FakeGitHub::file(const std::string &owner, const std::string &name,
                                            const std::string &file) const {
    // Reads the file at HEAD of the bare repository; the output is left untrimmed so the content
    // comes back byte for byte.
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
    // A repository without commits makes rev-list fail, which is reported as 0.
    return r.ok() ? r.trimmedOut().toInt() : 0;
}

std::vector<GhCall> FakeGitHub::calls() const {
    std::vector<GhCall> calls;
    std::istringstream lines(readFile(state_ / "calls.jsonl"));
    // One JSON object per line; lines that don't parse to an object are skipped, and the whole
    // entry is kept alongside the args and stdin.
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

// Converts each string in order, so the result lines up index for index with `args`.
std::vector<std::string> toArgs(const QStringList &args) {
    std::vector<std::string> out;
    for (const QString &a : args)
        out.push_back(a.toStdString());
    return out;
}

} // namespace kit
