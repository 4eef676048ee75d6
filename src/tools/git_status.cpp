#include "tools/git.h"

#include "tools/git_sentences.h"

#include <QRegularExpression>

namespace Git {
namespace {

// g++ 12 cannot take a braced list as an argument inside a coroutine; the command lines live here.
const QStringList fetchArgs{"fetch", "--quiet", "--prune", "origin"};
const QStringList branchArgs{"rev-parse", "--abbrev-ref", "HEAD"};
const QStringList verifyArgs{"rev-parse", "--verify", "HEAD"};
const QStringList upstreamArgs{"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"};
const QStringList countArgs{"rev-list", "--left-right", "--count", "HEAD...@{u}"};

/// A merge, rebase, cherry-pick or revert that stopped half-way and waits for a person.
bool hasHalfDoneMerge(const std::filesystem::path &folder) {
    const std::filesystem::path gitDir = gitDirectory(folder);
    for (const char *marker : {"MERGE_HEAD", "rebase-merge", "rebase-apply", "CHERRY_PICK_HEAD", "REVERT_HEAD"}) {
        std::error_code ec;
        if (std::filesystem::exists(gitDir / marker, ec)) return true;
    }
    return false;
}

/// The whole-number pieces of git's count line, in order.
std::vector<int> counts(const QString &text) {
    std::vector<int> numbers;
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    for (const QString &piece : text.split(blanks, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok, 10);
        if (ok) numbers.push_back(n);
    }
    return numbers;
}

RepoState decide(int ahead, int behind, int files) {
    const bool quiet = ahead < 1 && files < 1;
    if (behind < 1) return quiet ? RepoState::upToDate() : RepoState::unsaved(files, ahead);
    return quiet ? RepoState::behind(behind) : RepoState::both(behind, files, ahead);
}

} // namespace

QCoro::Task<LocalStatus> status(std::filesystem::path folder, bool fetch) {
    // git would answer about whatever it can read instead: a parent folder's repository, or none.
    if (readConfig(folder).unreadable)
        co_return LocalStatus{RepoState::attention(GitSentences::unreadableGitData), std::nullopt, false};
    bool offline = false;
    if (fetch) {
        ShellResult fetched = co_await run(fetchArgs, folder, 90);
        offline = !fetched.ok();
    }

    if (hasHalfDoneMerge(folder))
        co_return LocalStatus{RepoState::attention(GitSentences::halfDoneMerge), std::nullopt, offline};

    ShellResult head = co_await query(branchArgs, folder, 20);
    const QString branchName = head.trimmedOut();
    if (!head.ok() || branchName == u"HEAD") {
        ShellResult verify = co_await query(verifyArgs, folder, 20);
        if (verify.ok()) co_return LocalStatus{RepoState::attention(GitSentences::notOnBranch), std::nullopt, offline};
        const int files = co_await changedFiles(folder);
        co_return LocalStatus{RepoState::noUpstream(files), std::nullopt, offline};
    }

    const int files = co_await changedFiles(folder);
    ShellResult upstream = co_await query(upstreamArgs, folder, 20);
    if (!upstream.ok()) co_return LocalStatus{RepoState::noUpstream(files), branchName, offline};

    ShellResult counted = co_await query(countArgs, folder, 20);
    const std::vector<int> numbers = counts(counted.trimmedOut());
    const int ahead = numbers.size() > 0 ? numbers[0] : 0;
    const int behind = numbers.size() > 1 ? numbers[1] : 0;
    co_return LocalStatus{decide(ahead, behind, files), branchName, offline};
}

} // namespace Git
