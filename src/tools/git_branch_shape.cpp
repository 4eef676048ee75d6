#include "tools/git_branch_shape.h"

#include "tools/git.h"
#include "tools/git_remote.h"
#include "tools/git_sentences.h"

#include <algorithm>

namespace Git {
namespace {

constexpr double queryTimeout = 20;

struct RemoteBranches {
    /// "refs/remotes/<remote>/<branch>" for each branch the last fetch brought.
    QStringList refs;
    /// The remote's HEAD as git last saw it ("main"), when it still names one of them.
    std::optional<QString> head;
};

QCoro::Task<RemoteBranches> remoteBranches(std::filesystem::path folder, QString remote) {
    const QString prefix = QStringLiteral("refs/remotes/") + remote + u'/';
    QStringList args;
    args << QString("for-each-ref") << QString("--format=%(refname)%00%(symref)") << prefix;
    const ShellResult listed = co_await check(args, folder, queryTimeout);
    RemoteBranches found;
    std::optional<QString> headTarget;
    if (!listed.ok()) co_return found;
    for (const QString &line : listed.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QChar(0));
        const QString ref = parts.value(0);
        const QString target = parts.value(1);
        if (!target.isEmpty()) {
            if (ref == prefix + QStringLiteral("HEAD")) headTarget = target;
            continue;
        }
        found.refs << ref;
    }
    if (headTarget && found.refs.contains(*headTarget)) found.head = headTarget->mid(prefix.size());
    co_return found;
}

/// The upstream's branch name without its remote ("origin/master" → "master").
QString upstreamBranch(const QString &upstream, const QString &remote) {
    const QString prefix = remote + u'/';
    return upstream.startsWith(prefix) ? upstream.mid(prefix.size()) : upstream;
}

} // namespace

QCoro::Task<BranchShape> branchShape(std::filesystem::path folder, Porcelain listed,
                                     std::optional<QString> githubDefault) {
    const QString remote = githubRemoteName(folder);
    const RemoteBranches branches = co_await remoteBranches(folder, remote);
    if (!githubDefault) githubDefault = branches.head;
    BranchShape shape;

    if (listed.initial) {
        // Nothing here yet: publishing the first commit is fine only where GitHub has none.
        shape.githubEmpty = branches.refs.isEmpty();
        if (!shape.githubEmpty) shape.refusal = GitSentences::startedSeparately(githubDefault);
        co_return shape;
    }
    if (!listed.branch || listed.detached) co_return shape;
    const QString branch = *listed.branch;

    // An empty repository's download follows a branch GitHub never had yet: its first save makes it.
    if (listed.hasUpstream && listed.upstreamGone() && !branches.refs.isEmpty()) {
        // `push -u` would bring back a branch GitHub deleted, where nobody looks any more.
        const QString gone = upstreamBranch(listed.upstream.value_or(branch), remote);
        shape.refusal = GitSentences::branchGone(gone, githubDefault);
        co_return shape;
    }
    shape.githubEmpty = branches.refs.isEmpty();
    if (listed.hasUpstream) co_return shape;
    if (shape.githubEmpty) co_return shape; // the first branch on GitHub

    const QString sameName = QStringLiteral("refs/remotes/") + remote + u'/' + branch;
    if (branches.refs.contains(sameName)) {
        // GitHub's branch of this name is already part of this one: `push -u` only adds to it.
        QStringList ancestor;
        ancestor << QString("merge-base") << QString("--is-ancestor") << sameName << QString("HEAD");
        const ShellResult contained = co_await check(ancestor, folder, queryTimeout);
        if (contained.ok()) co_return shape;
        QStringList common;
        common << QString("merge-base") << QString("HEAD") << sameName;
        const ShellResult related = co_await check(common, folder, queryTimeout);
        shape.refusal = related.ok() ? GitSentences::notFollowing(branch) : GitSentences::startedSeparately(branch);
        co_return shape;
    }

    // A new branch is fine when it grew out of GitHub's work; one with no history in common
    // would stand beside it as a second, unrelated project.
    QStringList common;
    common << QString("merge-base") << QString("HEAD");
    common += branches.refs;
    const ShellResult related = co_await check(common, folder, queryTimeout);
    if (!related.ok()) shape.refusal = GitSentences::secondBranch(branch, githubDefault);
    co_return shape;
}

} // namespace Git
