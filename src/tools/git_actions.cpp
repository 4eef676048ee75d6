#include "tools/git_actions.h"

#include "platform/byte_text.h"
#include "platform/thread_checks.h"
#include "tools/git.h"
#include "tools/git_branch_shape.h"
#include "tools/git_check_config.h"
#include "tools/git_porcelain.h"
#include "tools/git_remote.h"
#include "tools/git_repository.h"
#include "tools/git_sentences.h"
#include "tools/git_stale_lock.h"
#include "tools/git_submodules.h"
#include "tools/git_sync_mark.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace Git {
namespace {

constexpr double downloadTimeout = 1800;
constexpr double stepTimeout = 300;
constexpr double identityTimeout = 10;

// g++ 12 cannot take a braced list as an argument inside a coroutine; the fixed command lines
// live here.
const QStringList pullArgs{"pull", "--ff-only", "--quiet"};
// git names what a sparse checkout left out all the same, without its hints.
const QStringList addArgs{"-c", "advice.updateSparsePath=false", "add", "-A"};
// Other working copies inside the folder come out as their folder with a "/" at the end.
const QStringList newFilesArgs{"ls-files", "--others", "--exclude-standard", "-z"};
const QStringList listChangesArgs{"status", "--porcelain=v2",           "--branch",
                                  "-z",     "--untracked-files=normal", "--ignore-submodules=dirty"};
// Each staged path with the blob the commit will hold.
const QStringList stagedArgs{"diff", "--cached", "--raw", "-z", "--no-renames", "--no-abbrev"};
const QStringList resetArgs{"reset", "--quiet"};
const QStringList emailArgs{"config", "user.email"};
const QStringList pushArgs{"push", "--quiet"};
const QStringList pushUpstreamArgs{"push", "--quiet", "-u"};
// A branch made from GitHub's branch of another name (`checkout -b work origin/main`) goes back
// to that branch, which is what its counts are shown against; git's default refuses it.
const QStringList pushToUpstreamArgs{"-c", "push.default=upstream", "push", "--quiet"};
const QStringList headRefArgs{"symbolic-ref", "--quiet", "HEAD"};
const QStringList fetchArgs{"fetch", "--quiet"};
// The marked rebase keeps a reflog whatever the repository says: its entries tell it apart.
const QStringList rebaseArgs{"-c", "core.logAllRefUpdates=true", "rebase", "--quiet"};
const QStringList rebaseAbortArgs{"rebase", "--abort"};
const QStringList fetchOriginArgs{"fetch", "--quiet", "origin"};
const QStringList headArgs{"rev-parse", "--verify", "--quiet", "HEAD"};
const QStringList signingArgs{"config", "--bool", "commit.gpgsign"};

/// The entries of `folder` other than Finder's ".DS_Store"; empty when it cannot be listed.
std::vector<std::filesystem::path> entriesBesidesDsStore(const std::filesystem::path &folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (it->path().filename() != ".DS_Store") entries.push_back(it->path());
    return entries;
}

/// A staged path and the blob the commit will hold for it.
struct StagedEntry {
    std::string path;
    QString blob;
};

/// The staged entries of `diff --cached --raw -z` whose item on disk is over the limit, in git's
/// order. The item itself is judged, never what a symbolic link points to. Blocking: a large
/// project stages many thousands of paths.
std::vector<StagedEntry> overLimitOnDisk(std::filesystem::path folder, std::string raw) {
    std::vector<StagedEntry> over;
    const std::vector<std::string> items = nulSeparated(raw);
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        // ":<mode> <mode> <blob> <blob> <status>" then the path.
        const std::string &header = items[i];
        const std::string &path = items[i + 1];
        struct stat info {};
        if (::lstat((folder / path).c_str(), &info) != 0) continue;
        if (static_cast<std::int64_t>(info.st_size) <= largestFileBytes) continue;
        const auto end = header.rfind(' ');
        const auto begin = end == std::string::npos ? end : header.rfind(' ', end - 1);
        if (begin == std::string::npos) {
            over.push_back({path, QString()});
            continue;
        }
        over.push_back({path, QString::fromStdString(header.substr(begin + 1, end - begin - 1))});
    }
    return over;
}

/// Only GitHub holding commits this computer lacks sends the person to Sync; a push refused for
/// any other reason (a hook, a protected branch) would fail the same way after a sync.
bool refusedForNewerCommits(const QString &err) {
    for (const QString &line : err.split(u'\n', Qt::SkipEmptyParts))
        if (line.contains(u"[rejected]") && (line.contains(u"fetch first") || line.contains(u"non-fast-forward")))
            return true;
    return false;
}

/// A rebase that stopped half-way on a conflict.
bool rebaseStopped(const std::filesystem::path &folder) {
    const std::filesystem::path gitDir = gitDirectory(folder);
    std::error_code ec;
    if (std::filesystem::exists(gitDir / "rebase-merge", ec)) return true;
    return std::filesystem::exists(gitDir / "rebase-apply", ec);
}

/// The listing (`status --porcelain=v2 -z`) names a new file or folder.
bool listsNewEntries(const std::string &listing) {
    return anyNulSeparated(listing, [](std::string_view record) { return record.starts_with("? "); });
}

/// Repositories inside the folder that its index does not hold yet: a linked worktree, a clone.
/// `add -A` would stage each as a bare pointer to a commit, and none of its files.
QCoro::Task<QStringList> otherWorkingCopies(std::filesystem::path folder, Shell::Environment env) {
    QStringList copies;
    const ShellResult listed = co_await query(newFilesArgs, folder, stepTimeout, env);
    if (!listed.ok()) co_return copies;
    anyNulSeparated(listed.outBytes, [&](std::string_view path) {
        if (path.ends_with('/')) copies << ByteText::fromBytes(path.substr(0, path.size() - 1));
        return false;
    });
    co_return copies;
}

/// The `add -A` arguments that leave `copies` out.
QStringList addLeavingOut(const QStringList &copies) {
    QStringList args = addArgs;
    if (copies.isEmpty()) return args;
    args << QString("--") << QString(".");
    for (const QString &copy : copies)
        args << QStringLiteral(":(exclude,literal)") + copy;
    return args;
}

/// The new files `add -A` did not stage because they lie outside what a sparse checkout holds.
/// git stages everything else, then exits with 1 and lists them after its header.
QStringList outsideSparseCheckout(const ShellResult &added) {
    QStringList paths;
    if (added.status != 1) return paths;
    bool listing = false;
    for (const QString &line : added.err.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"hint:")) break;
        if (listing)
            paths << line;
        else if (line == u"updated in the index:")
            listing = true;
    }
    return paths;
}

/// How git is kept to the project's own repository, or why it must not run there at all.
struct Pinned {
    std::optional<QString> refused;
    Shell::Environment environment;
};

Pinned pin(const std::filesystem::path &folder) {
    if (std::optional<QString> refused = refusalFor(repositoryAt(folder))) return {std::move(refused), {}};
    return {std::nullopt, ceiling(folder)};
}

/// The checked-out branch and what git knows of the branch it follows.
struct Followed {
    /// "refs/heads/<branch>"; empty when no branch is checked out.
    QString ref;
    /// The followed branch as its remote names it ("refs/heads/main"); empty when none is set.
    QString remoteRef;
    /// That branch is gone from the last fetch: GitHub deleted it.
    bool gone = false;
    /// The remote it belongs to ("origin"; "." for a branch of this repository), and the
    /// branch as git shortens it ("origin/main").
    QString remote;
    QString upstream;
};

QCoro::Task<Followed> followedBranch(std::filesystem::path folder, Shell::Environment env) {
    Followed followed;
    const ShellResult head = co_await query(headRefArgs, folder, identityTimeout, env);
    if (!head.ok()) co_return followed;
    followed.ref = head.trimmedOut();
    QStringList args;
    args << QString("for-each-ref")
         << QString("--format=%(upstream:remoteref)%00%(upstream:track)%00%(upstream:remotename)%00%(upstream:short)")
         << followed.ref;
    const ShellResult listed = co_await query(args, folder, identityTimeout, env);
    if (!listed.ok()) co_return followed;
    const QStringList parts = listed.trimmedOut().split(QChar(0));
    followed.remoteRef = parts.value(0);
    followed.gone = parts.value(1) == u"[gone]";
    followed.remote = parts.value(2);
    followed.upstream = parts.value(3);
    co_return followed;
}

/// Why the branch must not be pushed or pulled as it is set up: it follows a branch of another
/// repository than the project's GitHub one, so git would send the work there.
std::optional<QString> otherRepository(const Followed &followed, const std::filesystem::path &folder) {
    if (followed.remote.isEmpty() || followed.remote == githubRemoteName(folder)) return std::nullopt;
    return GitSentences::followsOtherRepository(followed.ref.mid(QStringLiteral("refs/heads/").size()),
                                                followed.upstream);
}

/// The options that make `identity` the author of one command, only when git knows no e-mail
/// address for the folder at any level. Nothing is written to git's configuration.
QCoro::Task<QStringList> identityArgs(std::filesystem::path folder, std::optional<Identity> identity,
                                      Shell::Environment env) {
    if (!identity) co_return QStringList();
    ShellResult configured = co_await query(emailArgs, folder, identityTimeout, env);
    if (configured.ok() && !configured.trimmedOut().isEmpty()) co_return QStringList();
    QStringList args;
    args << QString("-c") << QString("user.name=") + identity->name << QString("-c")
         << QString("user.email=") + identity->email;
    co_return args;
}

/// Why a commit that git refused saved nothing, in words a person can act on.
QCoro::Task<QString> commitFailure(ShellResult committed, std::filesystem::path folder, Shell::Environment env) {
    if (committed.timedOut) co_return GitSentences::saveTookTooLong;
    // git says only that it could not write the commit; its configuration tells whether it had
    // to sign it.
    if (committed.err.contains(u"failed to write commit object")) {
        const ShellResult signing = co_await query(signingArgs, folder, identityTimeout, env);
        if (signing.ok() && signing.trimmedOut() == u"true") co_return GitSentences::cannotSign;
    }
    co_return failureText(committed);
}

/// Turns a folder that already holds files into a working copy of `url` on `branch`, keeping them.
QCoro::Task<Outcome> downloadInPlace(QString url, QString branch, std::filesystem::path to) {
    QStringList init;
    init << QString("init") << QString("--quiet") << QString("-b") << branch;
    QStringList remote;
    remote << QString("remote") << QString("add") << QString("--") << QString("origin") << url;
    QStringList checkout;
    checkout << QString("checkout") << QString("--quiet") << QString("-B") << branch << QString("--track")
             << QString("origin/") + branch;
    QList<QStringList> steps;
    steps << init << remote << fetchOriginArgs << checkout;
    for (const QStringList &step : steps) {
        ShellResult done = co_await run(step, to, downloadTimeout);
        if (!done.ok()) co_return Outcome::failure(done.message());
    }
    co_return Outcome::success();
}

/// Where a download goes and how.
struct Target {
    enum class How { otherProject, inPlace, clone };
    std::filesystem::path folder;
    How how;
};

/// Makes `to` absolute and its parent folders, and tells how a download goes there: beside the
/// files a folder already holds, or as a clone into an empty or missing one. Blocking.
Target prepareTarget(std::filesystem::path to) {
    FOLDWRIGHT_ASSERT_OFF_MAIN_THREAD();
    if (!to.has_filename()) to = to.parent_path();
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(to, ec);
    if (!ec) to = full;
    std::filesystem::create_directories(to.parent_path(), ec);

    const bool exists = std::filesystem::exists(to, ec);
    if (exists && !entriesBesidesDsStore(to).empty()) {
        if (std::filesystem::exists(std::filesystem::symlink_status(to / ".git", ec)))
            return {to, Target::How::otherProject};
        return {to, Target::How::inPlace};
    }
    // git refuses to clone into a folder that holds anything, and Finder's file is all there is.
    std::filesystem::remove(to / ".DS_Store", ec);
    return {to, Target::How::clone};
}

} // namespace

QCoro::Task<Outcome> download(QString url, std::optional<QString> defaultBranch, std::filesystem::path to) {
    const Target target = co_await QtConcurrent::run(prepareTarget, std::move(to));
    switch (target.how) {
    case Target::How::otherProject: co_return Outcome::failure(GitSentences::alreadyOtherProject);
    case Target::How::inPlace: {
        Outcome inPlace = co_await downloadInPlace(url, defaultBranch.value_or(QString("main")), target.folder);
        co_return inPlace;
    }
    case Target::How::clone: break;
    }
    QStringList clone;
    clone << QString("clone") << QString("--quiet") << QString("--") << url << ByteText::fromPath(target.folder);
    ShellResult cloned = co_await run(clone, target.folder.parent_path(), downloadTimeout);
    if (!cloned.ok()) co_return Outcome::failure(cloned.message());
    co_return Outcome::success();
}

QCoro::Task<bool> isHalfDone(std::filesystem::path folder) {
    if (hasHalfDoneMarker(folder)) co_return true;
    ShellResult listed = co_await query(listChangesArgs, folder, 60);
    co_return listed.ok() && readPorcelain(listed.outBytes).unmerged;
}

QCoro::Task<Outcome> pull(std::filesystem::path folder) {
    const auto began = std::chrono::system_clock::now();
    const Pinned pinned = pin(folder);
    if (pinned.refused) co_return Outcome::failure(*pinned.refused);
    const IndexLock lock = co_await awaitFreeIndex(folder, began);
    Q_UNUSED(lock); // one still held makes git say so
    ShellResult pulled = co_await run(pullArgs, folder, stepTimeout, pinned.environment);
    if (pulled.ok()) {
        Outcome along = co_await bringSubmodulesAlong(folder, pinned.environment);
        co_return along;
    }
    if (pulled.err.contains(u"would be overwritten")) co_return Outcome::failure(GitSentences::pullWouldOverwrite);
    co_return Outcome::failure(failureText(pulled));
}

QCoro::Task<Outcome> commitAll(std::filesystem::path folder, QString message, std::optional<Identity> identity) {
    const auto began = std::chrono::system_clock::now();
    const Pinned pinned = pin(folder);
    if (pinned.refused) co_return Outcome::failure(*pinned.refused);
    const Shell::Environment &env = pinned.environment;
    // A commit now would finish the merge (or whatever waits) with the conflict markers in the
    // files, and auto-save would push them.
    if (hasHalfDoneMarker(folder)) co_return Outcome::failure(GitSentences::halfDoneMerge, Outcome::Kind::halfDone);
    // git would store the large files themselves, or fail half-way through the push.
    if (needsMissingGitLfs(folder)) co_return Outcome::failure(GitSentences::needsGitLfs);

    // Nothing to save is a success only when git could look: a folder git cannot read (gone, or
    // no repository) must not pass for a saved one.
    ShellResult listed = co_await query(listChangesArgs, folder, 60, env);
    if (!listed.ok()) co_return Outcome::failure(failureText(listed));
    const Porcelain changes = readPorcelain(listed.outBytes);
    // A conflicted `stash pop`, `stash apply` or `merge --squash` leaves no marker, only these.
    if (changes.unmerged) co_return Outcome::failure(GitSentences::halfDoneMerge, Outcome::Kind::halfDone);
    // A commit on no branch is lost from sight once a branch is checked out again.
    if (changes.detached) co_return Outcome::failure(GitSentences::notOnBranch, Outcome::Kind::notOnBranch);
    if (changes.entries == 0) co_return Outcome::success();
    const std::vector<Submodule> submodules = co_await submodulesOf(folder);

    // A lock that a killed git left would fail every save from now on; one a live git holds
    // goes in a moment.
    const IndexLock lock = co_await awaitFreeIndex(folder, began);
    Q_UNUSED(lock); // one still held makes git say so
    // Another working copy inside this one is never saved as a pointer: it is left out, and said.
    QStringList copies;
    if (listsNewEntries(listed.outBytes)) copies = co_await otherWorkingCopies(folder, env);
    ShellResult added = co_await run(addLeavingOut(copies), folder, stepTimeout, env);
    // New files outside a sparse checkout are left out; what lies inside it is saved.
    const QStringList outside = outsideSparseCheckout(added);
    if (!added.ok() && outside.isEmpty())
        co_return Outcome::failure(added.timedOut ? GitSentences::saveTookTooLong : failureText(added));

    // A submodule's pointer that is GitHub's to move, or that names work its GitHub lacks.
    const Outcome leftOut = co_await leaveOutPointers(folder, submodules, env);
    if (!leftOut.succeeded()) co_return leftOut;

    // The names stay bytes from git's listing to lstat: a name that is not UTF-8 is measured too.
    ShellResult staged = co_await run(stagedArgs, folder, stepTimeout, env);
    const bool nothingStaged = staged.ok() && !anyNulSeparated(staged.outBytes, [](std::string_view) { return true; });
    const bool leftSome = !copies.isEmpty() || !outside.isEmpty();
    if (nothingStaged && leftSome) co_return Outcome::partly(GitSentences::leftOut(copies, outside, false));
    if (nothingStaged) co_return nothingLeftToSave(submodules);
    const std::vector<StagedEntry> big =
        co_await QtConcurrent::run(overLimitOnDisk, folder, std::move(staged.outBytes));
    for (const StagedEntry &entry : big) {
        // A filter (Git LFS) may put a small pointer into the commit for a large file: GitHub
        // gets what the commit holds.
        if (!entry.blob.isEmpty()) {
            QStringList size;
            size << QString("cat-file") << QString("-s") << entry.blob;
            const ShellResult measured = co_await query(size, folder, stepTimeout, env);
            bool read = false;
            const long long bytes = measured.trimmedOut().toLongLong(&read);
            if (measured.ok() && read && bytes <= largestFileBytes) continue;
        }
        const std::string &path = entry.path;
        // Unstage everything again; the files themselves stay as they are.
        ShellResult unstaged = co_await run(resetArgs, folder, stepTimeout, env);
        Q_UNUSED(unstaged);
        co_return Outcome::failure(GitSentences::tooBig(QString::fromUtf8(path)), Outcome::Kind::tooBig);
    }

    QStringList commit = co_await identityArgs(folder, identity, env);
    commit << QString("commit") << QString("--quiet") << QString("-m") << message;
    ShellResult committed = co_await run(commit, folder, stepTimeout, env);
    if (committed.ok())
        co_return leftSome ? Outcome::partly(GitSentences::leftOut(copies, outside, true)) : Outcome::success();
    const QString why = co_await commitFailure(committed, folder, env);
    co_return Outcome::failure(why);
}

QCoro::Task<Outcome> push(std::filesystem::path folder, bool setUpstream) {
    const Pinned pinned = pin(folder);
    if (pinned.refused) co_return Outcome::failure(*pinned.refused);
    if (needsMissingGitLfs(folder)) co_return Outcome::failure(GitSentences::needsGitLfs);
    // Never bring back a branch GitHub deleted, whether it is still followed or not, nor put a
    // second, unrelated branch beside GitHub's own.
    const Followed followed = co_await followedBranch(folder, pinned.environment);
    if (const std::optional<QString> other = otherRepository(followed, folder))
        co_return Outcome::failure(*other, Outcome::Kind::notPublishable);
    if (setUpstream || followed.gone) {
        ShellResult listed = co_await query(listChangesArgs, folder, 60, pinned.environment);
        if (listed.ok()) {
            const BranchShape shape = co_await branchShape(folder, readPorcelain(listed.outBytes), std::nullopt);
            if (shape.refusal) co_return Outcome::failure(*shape.refusal, Outcome::Kind::notPublishable);
        }
    }
    // A fresh download could not fetch a submodule commit its GitHub lacks.
    const QStringList lacking = co_await pointersGitHubLacks(folder);
    if (!lacking.isEmpty()) co_return Outcome::failure(GitSentences::pointerNotSent(lacking));
    QStringList args;
    if (setUpstream) {
        args = pushUpstreamArgs;
        args << githubRemoteName(folder) << QString("HEAD");
    } else {
        const bool otherName = !followed.remoteRef.isEmpty() && followed.remoteRef != followed.ref;
        args = otherName ? pushToUpstreamArgs : pushArgs;
    }
    ShellResult pushed = co_await run(args, folder, stepTimeout, pinned.environment);
    if (pushed.ok()) co_return Outcome::success();
    if (refusedForNewerCommits(pushed.err))
        co_return Outcome::failure(GitSentences::newerOnGitHub, Outcome::Kind::newerOnGitHub);
    co_return Outcome::failure(failureText(pushed));
}

QCoro::Task<Outcome> sync(std::filesystem::path folder, QString message, std::optional<Identity> identity) {
    const Pinned pinned = pin(folder);
    if (pinned.refused) co_return Outcome::failure(*pinned.refused);
    const Shell::Environment &env = pinned.environment;
    // Its fetch, rebase and push would all go to the other repository.
    const Followed followed = co_await followedBranch(folder, env);
    if (const std::optional<QString> other = otherRepository(followed, folder))
        co_return Outcome::failure(*other, Outcome::Kind::notPublishable);
    Outcome saved = co_await commitAll(folder, message, identity);
    if (!saved.succeeded()) co_return saved;

    // GitHub's commits come first, unmarked: a sync ended while it fetches leaves nothing to undo.
    ShellResult fetched = co_await run(fetchArgs, folder, stepTimeout, env);
    if (fetched.timedOut) co_return Outcome::failure(GitSentences::syncTookTooLong);
    if (!fetched.ok()) co_return Outcome::failure(failureText(fetched));

    // The rebase writes commits anew, so it needs an author as much as the save did.
    QStringList rebase = co_await identityArgs(folder, identity, env);
    rebase += rebaseArgs;
    // Marked right before it begins, so that a rebase this app cannot finish (it was killed) is
    // undone at the next check, and only that rebase.
    ShellResult head = co_await query(headArgs, folder, identityTimeout, env);
    const std::string token = SyncRebaseMark::newToken();
    SyncRebaseMark mark(folder, head.ok() ? head.trimmedOut().toStdString() : std::string(), token);
    Shell::Environment action = env;
    action.insert(QStringLiteral("GIT_REFLOG_ACTION"), syncReflogAction(token));
    ShellResult rebased = co_await run(rebase, folder, stepTimeout, action);
    if (rebased.ok()) {
        mark.release();
        Outcome pushed = co_await push(folder, false);
        Outcome along = co_await bringSubmodulesAlong(folder, env);
        if (!pushed.succeeded()) co_return pushed;
        // What the save left out is still to be said.
        if (along.succeeded() && !saved.note().isEmpty()) co_return saved;
        co_return along;
    }
    const bool stopped = rebaseStopped(folder);
    if (stopped) {
        // Put the branch back as it was before the rebase, so nothing is left half-done.
        ShellResult aborted = co_await run(rebaseAbortArgs, folder, stepTimeout, action);
        // One that cannot be undone now is the next check's to undo.
        if (!aborted.ok()) mark.leave();
    }
    // Stopped half-way by the time-out, not by a conflict: the same files need not clash at all.
    if (rebased.timedOut) co_return Outcome::failure(GitSentences::syncTookTooLong);
    if (!stopped) co_return Outcome::failure(failureText(rebased));
    co_return Outcome::failure(GitSentences::syncConflict);
}

} // namespace Git
