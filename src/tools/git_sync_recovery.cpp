#include "tools/git_sync_recovery.h"

#include "platform/safe_files.h"
#include "tools/git.h"
#include "tools/git_porcelain.h"
#include "tools/git_stale_lock.h"
#include "tools/git_sync_mark.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace Git {
namespace {

namespace fs = std::filesystem;

constexpr double abortTimeout = 300;
constexpr double listingTimeout = 60;
/// How much of the end of HEAD's reflog is read: the entries of a rebase of thousands of
/// commits fit.
constexpr off_t reflogTail = 4 * 1024 * 1024;
/// A submodule's entry: its files are not the abort's to change.
constexpr std::string_view gitlinkMode = "160000";

// g++ 12 cannot take a braced list as an argument inside a coroutine; the command lines live here.
const QStringList abortArgs{"rebase", "--abort"};
const QStringList indexArgs{"ls-files", "--stage", "-z"};
const QStringList hashArgs{"hash-object", "--stdin-paths"};
const QStringList knownArgs{"cat-file", "--batch-check"};

enum class Verdict {
    /// Exactly as the sync's git left it: the abort loses nothing.
    untouched,
    /// Not the sync's rebase, or something changed since it ended.
    changed,
    /// git could not look now; the next check tries again.
    cannotTell,
};

bool later(const timespec &a, const timespec &b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

/// The folder of a rebase that stopped half-way, if there is one.
std::optional<fs::path> rebaseFolder(const fs::path &gitDir) {
    for (const char *name : {"rebase-merge", "rebase-apply"})
        if (SafeFiles::isFolder(gitDir / name)) return gitDir / name;
    return std::nullopt;
}

std::string firstLine(const fs::path &file) {
    std::string text = SafeFiles::readPlainFile(file).value_or(std::string());
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

/// The last `reflogTail` bytes of the plain file `log`, from a line's start; none when unreadable.
std::optional<std::string> tailOf(const fs::path &log) {
    const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t from = info.st_size > reflogTail ? info.st_size - reflogTail : 0;
        std::string bytes(static_cast<std::size_t>(info.st_size - from), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, from + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        // Begun inside a line: that line is not whole.
        if (from > 0) bytes.erase(0, bytes.find('\n') == std::string::npos ? bytes.size() : bytes.find('\n') + 1);
        text = std::move(bytes);
    }
    ::close(fd);
    return text;
}

/// How far the marked rebase got in HEAD's reflog.
enum class Entries {
    /// Read back from its end, the reflog holds only the rebase's entries, up to the one it began
    /// with, which starts from the marked commit.
    sinceItBegan,
    /// Its last entry brought HEAD to the marked commit: the rebase was ended before it wrote one.
    noneYet,
    /// Anything else: entries of someone else's, or none that can be read.
    other,
};

Entries entriesOf(const fs::path &log, const SyncMark &mark) {
    const std::optional<std::string> text = tailOf(log);
    if (!text) return Entries::other;
    const std::string action = syncReflogAction(mark.token).toStdString();
    bool last = true;
    std::size_t end = text->size();
    while (end > 0) {
        const std::size_t newline = end > 1 ? text->rfind('\n', end - 2) : std::string::npos;
        const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
        std::string_view line(text->data() + begin, end - begin);
        end = begin;
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (line.empty()) continue;
        // "<old> <new> <who> <when>\t<message>"
        const std::size_t tab = line.find('\t');
        const std::size_t space = line.find(' ');
        if (tab == std::string_view::npos || space == std::string_view::npos) return Entries::other;
        if (last && line.substr(space + 1, mark.head.size() + 1) == mark.head + " ") return Entries::noneYet;
        last = false;
        const std::string_view message = line.substr(tab + 1);
        if (!message.starts_with(action)) return Entries::other;
        const std::string_view rest = message.substr(action.size());
        if (!rest.starts_with(" ") && !rest.starts_with(":")) return Entries::other;
        if (rest.starts_with(" (start)"))
            return line.substr(0, space) == mark.head ? Entries::sinceItBegan : Entries::other;
    }
    return Entries::other;
}

/// What git's folder tells of the marked rebase's last own step.
struct LastStep {
    /// The change time of the rebase's state files, HEAD and HEAD's reflog, whichever is newest.
    timespec time{};
    /// The index was written after that: by the step itself (a checkout writes the index before
    /// it moves HEAD), or by someone since.
    bool indexAfter = false;
    /// The commit the rebase goes onto.
    std::string onto;
};

/// When the rebase in `rebase` is the marked one: its last own step; else none.
std::optional<LastStep> lastStepOfMarkedRebase(fs::path gitDir, fs::path rebase, SyncMark mark) {
    if (mark.head.empty() || mark.token.empty()) return std::nullopt;
    if (firstLine(rebase / "orig-head") != mark.head) return std::nullopt;
    const Entries entries = entriesOf(gitDir / "logs" / "HEAD", mark);
    if (entries == Entries::other) return std::nullopt;
    struct stat folder {};
    if (::lstat(rebase.c_str(), &folder) != 0) return std::nullopt;
    // Before its first entry the rebase had not left the branch yet, and only its folder tells
    // it apart: it was made right after the mark.
    if (entries == Entries::noneYet && (later(mark.written, folder.st_ctim) ||
                                        firstLine(gitDir / "HEAD") != "ref: " + firstLine(rebase / "head-name")))
        return std::nullopt;

    LastStep last{folder.st_ctim, false, firstLine(rebase / "onto")};
    const auto take = [&last](const fs::path &item) {
        struct stat info {};
        if (::lstat(item.c_str(), &info) == 0 && later(info.st_ctim, last.time)) last.time = info.st_ctim;
    };
    std::error_code ec;
    for (fs::directory_iterator it(rebase, ec), end; !ec && it != end; it.increment(ec))
        take(it->path());
    take(gitDir / "HEAD");
    take(gitDir / "logs" / "HEAD");

    struct stat index {};
    last.indexAfter = ::lstat((gitDir / "index").c_str(), &index) == 0 && later(index.st_ctim, last.time);
    return last;
}

/// The paths of `listing` (`ls-files --stage -z` or `ls-tree -r -z`: the mode first, the path
/// after a tab), submodules left out.
void addPaths(const std::string &listing, std::set<std::string> &paths) {
    for (const std::string &entry : nulSeparated(listing)) {
        const std::size_t tab = entry.find('\t');
        if (tab == std::string::npos || entry.starts_with(gitlinkMode)) continue;
        paths.insert(entry.substr(tab + 1));
    }
}

struct Newer {
    /// Something is where a tracked file was that is no plain file, or cannot be looked at.
    bool strange = false;
    /// The tracked files changed after the rebase's last step.
    std::vector<std::string> files;
};

Newer changedAfter(fs::path folder, std::set<std::string> paths, timespec last) {
    Newer found;
    for (const std::string &path : paths) {
        struct stat info {};
        if (::lstat((folder / path).c_str(), &info) != 0) {
            // Gone (the abort brings it back), or a folder of it replaced by a file.
            if (errno == ENOENT || errno == ENOTDIR) continue;
            found.strange = true;
            return found;
        }
        if (!later(info.st_ctim, last)) continue;
        if (!S_ISREG(info.st_mode)) {
            found.strange = true;
            return found;
        }
        found.files.push_back(path);
    }
    return found;
}

/// Whether every one of `files` holds content git already keeps.
QCoro::Task<Verdict> keptByGit(fs::path folder, std::vector<std::string> files) {
    if (files.empty()) co_return Verdict::untouched;
    QString paths;
    for (const std::string &file : files) {
        const QString name = QString::fromStdString(file);
        // One path a line: a name git cannot be given that way is treated as the person's.
        if (name.toStdString() != file || file.find('\n') != std::string::npos) co_return Verdict::changed;
        paths += name + u'\n';
    }
    const ShellResult hashed = co_await check(hashArgs, folder, listingTimeout, Reach::localOnly, {}, paths);
    if (!hashed.ok()) co_return Verdict::cannotTell;
    const QStringList ids = hashed.out.split(u'\n', Qt::SkipEmptyParts);
    if (ids.size() != static_cast<qsizetype>(files.size())) co_return Verdict::cannotTell;
    const ShellResult known =
        co_await check(knownArgs, folder, listingTimeout, Reach::localOnly, {}, ids.join(u'\n') + u'\n');
    if (!known.ok()) co_return Verdict::cannotTell;
    for (const QString &line : known.out.split(u'\n', Qt::SkipEmptyParts))
        if (line.endsWith(u" missing")) co_return Verdict::changed;
    co_return Verdict::untouched;
}

/// Whether the index holds exactly the tree of one of `commits`.
QCoro::Task<Verdict> indexIsOneOf(fs::path folder, std::vector<std::string> commits) {
    for (const std::string &commit : commits) {
        QStringList compare;
        compare << QString("diff-index") << QString("--cached") << QString("--quiet") << QString::fromStdString(commit)
                << QString("--");
        const ShellResult same = co_await check(compare, folder, listingTimeout);
        if (same.ok()) co_return Verdict::untouched;
        if (same.status != 1) co_return Verdict::cannotTell;
    }
    co_return Verdict::changed;
}

/// Whether the half-done rebase in `rebase` is still exactly the marked sync's.
QCoro::Task<Verdict> untouchedSinceItEnded(fs::path folder, fs::path gitDir, fs::path rebase, SyncMark mark) {
    const std::optional<LastStep> last = co_await QtConcurrent::run(lastStepOfMarkedRebase, gitDir, rebase, mark);
    if (!last) co_return Verdict::changed;
    if (last->indexAfter) {
        // Only a checkout of the rebase (or of its abort) was cut before it moved HEAD: the index
        // is then the tree it went to. Staging since makes it unlike both.
        std::vector<std::string> trees{last->onto, mark.head};
        const Verdict index = co_await indexIsOneOf(folder, std::move(trees));
        if (index != Verdict::untouched) co_return index;
    }

    // The abort writes every path of the index and of the commit it goes back to.
    const ShellResult index = co_await check(indexArgs, folder, listingTimeout);
    QStringList treeArgs;
    treeArgs << QString("ls-tree") << QString("-r") << QString("-z") << QString::fromStdString(mark.head);
    const ShellResult tree = co_await check(treeArgs, folder, listingTimeout);
    if (!index.ok() || !tree.ok()) co_return Verdict::cannotTell;
    std::set<std::string> paths;
    addPaths(index.outBytes, paths);
    addPaths(tree.outBytes, paths);

    const Newer newer = co_await QtConcurrent::run(changedAfter, folder, std::move(paths), last->time);
    if (newer.strange) co_return Verdict::changed;
    const Verdict kept = co_await keptByGit(folder, newer.files);
    co_return kept;
}

} // namespace

QCoro::Task<> recoverInterruptedSync(fs::path folder, std::chrono::system_clock::time_point since) {
    const fs::path gitDir = gitDirectory(folder);
    const std::optional<SyncMark> mark = endedSyncMark(gitDir);
    if (!mark) co_return;
    const std::optional<fs::path> rebase = rebaseFolder(gitDir);
    // Without a rebase the sync ended before or after it.
    if (!rebase) {
        dropSyncMark(gitDir);
        co_return;
    }
    const Verdict verdict = co_await untouchedSinceItEnded(folder, gitDir, *rebase, *mark);
    if (verdict == Verdict::cannotTell) co_return;
    if (verdict == Verdict::changed) {
        // The person's now: the row asks them to finish it.
        dropSyncMark(gitDir);
        co_return;
    }
    const IndexLock lock = co_await clearStaleLock(folder, since);
    Q_UNUSED(lock); // a lock still held makes the abort fail, and the next check tries again
    Shell::Environment action;
    action.insert(QStringLiteral("GIT_REFLOG_ACTION"), syncReflogAction(mark->token));
    const ShellResult aborted = co_await check(abortArgs, folder, abortTimeout, Reach::localOnly, action);
    if (aborted.ok()) dropSyncMark(gitDir);
}

} // namespace Git
