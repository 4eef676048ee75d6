#include "tools/git_submodules.h"

#include "platform/byte_text.h"
#include "tools/git.h"
#include "tools/git_porcelain.h"
#include "tools/git_repository.h"
#include "tools/git_sentences.h"

#include <map>

namespace Git {
namespace {

namespace fs = std::filesystem;

constexpr double stepTimeout = 20;
constexpr double listingTimeout = 60;
constexpr double updateTimeout = 300;

// g++ 12 cannot take a braced list as an argument inside a coroutine; the command lines live here.
const QStringList pathsArgs{"config", "-z", "--file", ".gitmodules", "--get-regexp", "^submodule\\..*\\.path$"};
const QStringList insideArgs{"status", "--porcelain=v2",           "--branch",
                             "-z",     "--untracked-files=normal", "--ignore-submodules=dirty"};
const QStringList resetAllArgs{"reset", "--quiet"};
// The paths come from the project's files: each names exactly one path, never a pattern.
const Shell::Environment literalPaths{{QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1")}};

/// The values of `config -z --get-regexp`: each record is the key, a line feed, the value.
std::vector<std::string> configValues(std::string_view bytes) {
    std::vector<std::string> values;
    for (const std::string &record : nulSeparated(bytes)) {
        const auto feed = record.find('\n');
        if (feed != std::string::npos && feed + 1 < record.size()) values.push_back(record.substr(feed + 1));
    }
    return values;
}

/// The submodule entries ("160000 <id> …<tab><path>") of `ls-files --stage -z` or `ls-tree -z`:
/// path → commit.
std::map<std::string, std::string> gitlinks(std::string_view bytes) {
    std::map<std::string, std::string> links;
    for (const std::string &record : nulSeparated(bytes)) {
        const auto tab = record.find('\t');
        if (tab == std::string::npos || record.rfind("160000 ", 0) != 0) continue;
        const std::string fields = record.substr(0, tab);
        // ls-files: mode id stage; ls-tree: mode type id.
        const auto first = fields.find(' ');
        const auto second = fields.find(' ', first + 1);
        std::string id = fields.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (id == "commit" && second != std::string::npos) id = fields.substr(second + 1);
        links.emplace(record.substr(tab + 1), std::move(id));
    }
    return links;
}

/// The submodule's folder, when it is a folder of the project's own (no link on the way out of it).
std::optional<fs::path> folderOf(const fs::path &project, const std::string &path) {
    fs::path at = project;
    for (const fs::path &part : fs::path(path)) {
        if (part == ".." || part == "." || part.empty()) return std::nullopt;
        at /= part;
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(at, ec))) return std::nullopt;
    }
    return at;
}

QStringList withPaths(QStringList args, const std::vector<std::string> &paths) {
    args << QString("--");
    for (const std::string &path : paths)
        args << ByteText::fromBytes(path);
    return args;
}

/// The two counts of `rev-list --left-right --count`; none when git could not count.
std::optional<std::pair<int, int>> leftRight(const ShellResult &counted) {
    if (!counted.ok()) return std::nullopt;
    const QStringList parts = counted.trimmedOut().split(u'\t');
    if (parts.size() != 2) return std::nullopt;
    bool leftOk = false, rightOk = false;
    const int left = parts[0].toInt(&leftOk), right = parts[1].toInt(&rightOk);
    if (!leftOk || !rightOk) return std::nullopt;
    return std::pair{left, right};
}

/// Whether `commit` is on a branch the submodule's remotes had at its last fetch.
QCoro::Task<bool> published(fs::path inside, std::string commit) {
    QStringList args;
    args << QString("for-each-ref") << QString("--count=1") << QString("--format=%(refname)") << QString("--contains")
         << QString::fromStdString(commit) << QString("refs/remotes/");
    const ShellResult found = co_await check(args, inside, stepTimeout);
    co_return found.ok() && !found.trimmedOut().isEmpty();
}

/// How the commit checked out in the submodule at `inside` stands to `named`.
QCoro::Task<Submodule::Pointer> pointerOf(fs::path inside, std::string head, std::string named) {
    using Pointer = Submodule::Pointer;
    if (head == named) co_return Pointer::same;
    QStringList args;
    args << QString("rev-list") << QString("--left-right") << QString("--count")
         << QString::fromStdString(head + "..." + named);
    const ShellResult counted = co_await check(args, inside, stepTimeout);
    const std::optional<std::pair<int, int>> counts = leftRight(counted);
    // Nothing of its own beyond the named commit: the project moved on without it.
    if (counts && counts->first == 0) co_return Pointer::behind;
    const bool onGitHub = co_await published(inside, head);
    // A named commit not fetched here yet came from GitHub: behind, unless what is checked out
    // is work of the person's own that GitHub lacks.
    if (!counts) co_return onGitHub ? Pointer::behind : Pointer::unpublished;
    co_return onGitHub ? Pointer::moved : Pointer::unpublished;
}

} // namespace

QCoro::Task<std::vector<Submodule>> submodulesOf(fs::path folder) {
    std::vector<Submodule> found;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(folder / ".gitmodules", ec))) co_return found;

    const ShellResult declared = co_await check(pathsArgs, folder, stepTimeout);
    if (!declared.ok()) co_return found;
    const std::vector<std::string> paths = configValues(declared.outBytes);
    if (paths.empty()) co_return found;

    // Only what the index holds as a submodule counts: the file alone may name anything.
    QStringList staged;
    staged << QString("ls-files") << QString("-z") << QString("--stage");
    const ShellResult indexed =
        co_await check(withPaths(staged, paths), folder, stepTimeout, Reach::localOnly, literalPaths);
    if (!indexed.ok()) co_return found;
    const std::map<std::string, std::string> inIndex = gitlinks(indexed.outBytes);
    // What the last commit names, where there is one; a submodule added since is named by the index.
    QStringList tree;
    tree << QString("ls-tree") << QString("-z") << QString("HEAD");
    const ShellResult committed =
        co_await check(withPaths(tree, paths), folder, stepTimeout, Reach::localOnly, literalPaths);
    const std::map<std::string, std::string> inHead =
        committed.ok() ? gitlinks(committed.outBytes) : std::map<std::string, std::string>();

    for (const auto &[path, indexCommit] : inIndex) {
        const std::optional<fs::path> inside = folderOf(folder, path);
        // Not set up here (no `.git` of its own): nothing inside to count or bring along.
        if (!inside || repositoryAt(*inside) != Repository::own) continue;
        const ShellResult listing = co_await check(insideArgs, *inside, listingTimeout);
        if (!listing.ok()) continue;
        const Porcelain listed = readPorcelain(listing.outBytes);
        Submodule submodule;
        submodule.path = path;
        submodule.changes = listed.entries;
        const auto named = inHead.find(path);
        submodule.named = named != inHead.end() ? named->second : indexCommit;
        if (!listed.head.empty()) submodule.pointer = co_await pointerOf(*inside, listed.head, submodule.named);
        found.push_back(std::move(submodule));
    }
    co_return found;
}

RepoState withSubmodules(const RepoState &state, const std::vector<Submodule> &submodules) {
    int inner = 0;
    int leftOut = 0;
    int behindClean = 0;
    QStringList withChanges, behindWithChanges, unpublished;
    for (const Submodule &submodule : submodules) {
        inner += submodule.changes;
        if (submodule.changes > 0) withChanges << submodule.name();
        if (submodule.pointerLeftOut()) ++leftOut;
        if (submodule.pointer == Submodule::Pointer::unpublished) unpublished << submodule.name();
        if (submodule.pointer == Submodule::Pointer::behind) {
            if (submodule.changes > 0)
                behindWithChanges << submodule.name();
            else
                ++behindClean;
        }
    }
    if (inner == 0 && leftOut == 0) return state;

    int behind = 0, files = 0, commits = 0;
    if (const auto *s = state.as<RepoState::Behind>())
        behind = s->count;
    else if (const auto *s = state.as<RepoState::Unsaved>())
        files = s->files, commits = s->commits;
    else if (const auto *s = state.as<RepoState::Both>())
        behind = s->behind, files = s->files, commits = s->commits;
    else if (const auto *s = state.as<RepoState::NoUpstream>())
        files = s->files;
    else if (!state.is<RepoState::UpToDate>())
        return state;

    // Each pointer Save leaves out is one entry of the project's own listing.
    files = std::max(0, files - leftOut);
    // A submodule the project moved on without is GitHub's change: Pull brings it along.
    behind += behindClean;
    if (state.is<RepoState::NoUpstream>()) return RepoState::noUpstream(files + inner);
    if (files + commits + behind == 0) {
        if (!unpublished.isEmpty()) return RepoState::attention(GitSentences::notOnItsGitHub(unpublished));
        if (!behindWithChanges.isEmpty())
            return RepoState::attention(GitSentences::leftBehindWithChanges(behindWithChanges));
        return RepoState::attention(GitSentences::changesInside(inner, withChanges));
    }
    files += inner;
    if (behind < 1) return RepoState::unsaved(files, commits);
    if (files + commits < 1) return RepoState::behind(behind);
    return RepoState::both(behind, files, commits);
}

QCoro::Task<Outcome> leaveOutPointers(fs::path folder, std::vector<Submodule> submodules, Shell::Environment env) {
    std::vector<std::string> paths;
    for (const Submodule &submodule : submodules)
        if (submodule.pointerLeftOut()) paths.push_back(submodule.path);
    if (paths.empty()) co_return Outcome::success();
    QStringList reset;
    reset << QString("reset") << QString("--quiet");
    Shell::Environment literal = env;
    literal.insert(literalPaths);
    const ShellResult done = co_await run(withPaths(reset, paths), folder, updateTimeout, literal);
    if (done.ok()) co_return Outcome::success();
    const ShellResult all = co_await run(resetAllArgs, folder, updateTimeout, env);
    Q_UNUSED(all);
    co_return Outcome::failure(failureText(done));
}

Outcome nothingLeftToSave(const std::vector<Submodule> &submodules) {
    QStringList unpublished;
    for (const Submodule &submodule : submodules)
        if (submodule.pointer == Submodule::Pointer::unpublished) unpublished << submodule.name();
    if (unpublished.isEmpty()) return Outcome::success();
    return Outcome::failure(GitSentences::notOnItsGitHub(unpublished), Outcome::Kind::notPublishable);
}

QCoro::Task<QStringList> pointersGitHubLacks(fs::path folder) {
    QStringList lacking;
    const std::vector<Submodule> submodules = co_await submodulesOf(folder);
    if (submodules.empty()) co_return lacking;
    std::vector<std::string> paths;
    for (const Submodule &submodule : submodules)
        paths.push_back(submodule.path);
    QStringList tree;
    tree << QString("ls-tree") << QString("-z") << QString("@{upstream}");
    const ShellResult upstream =
        co_await check(withPaths(tree, paths), folder, stepTimeout, Reach::localOnly, literalPaths);
    // No branch on GitHub yet: everything the commits name goes out.
    const std::map<std::string, std::string> onGitHub =
        upstream.ok() ? gitlinks(upstream.outBytes) : std::map<std::string, std::string>();
    for (const Submodule &submodule : submodules) {
        const auto there = onGitHub.find(submodule.path);
        if (there != onGitHub.end() && there->second == submodule.named) continue;
        const std::optional<fs::path> inside = folderOf(folder, submodule.path);
        if (!inside) continue;
        const bool known = co_await published(*inside, submodule.named);
        if (!known) lacking << submodule.name();
    }
    co_return lacking;
}

QCoro::Task<Outcome> bringSubmodulesAlong(fs::path folder, Shell::Environment env) {
    const std::vector<Submodule> submodules = co_await submodulesOf(folder);
    std::vector<std::string> paths;
    // One with changes inside stays as it is: a checkout could carry them over or refuse half-way.
    for (const Submodule &submodule : submodules)
        if (submodule.pointer == Submodule::Pointer::behind && submodule.changes == 0) paths.push_back(submodule.path);
    if (paths.empty()) co_return Outcome::success();
    QStringList update;
    update << QString("submodule") << QString("update") << QString("--checkout") << QString("--quiet");
    env.insert(literalPaths);
    const ShellResult updated = co_await run(withPaths(update, paths), folder, updateTimeout, env);
    if (updated.ok()) co_return Outcome::success();
    co_return Outcome::failure(failureText(updated));
}

} // namespace Git
