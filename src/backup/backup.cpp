#include "backup/backup.h"

#include "backup/backup_checks.h"
#include "backup/backup_marker.h"
#include "backup/backup_sentences.h"
#include "platform/byte_text.h"
#include "platform/safe_files.h"
#include "platform/thread_checks.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/git_porcelain.h"
#include "tools/git_sentences.h"
#include "tools/git_stale_lock.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Backup {

const QString ignore = QStringLiteral(".DS_Store\n"
                                      "build/\n"
                                      ".build/\n"
                                      "DerivedData/\n"
                                      "xcuserdata/\n"
                                      "*.xcuserstate\n"
                                      "node_modules/\n"
                                      "Pods/\n"
                                      "*.log\n"
                                      "# Files that usually hold passwords or keys stay on this computer\n"
                                      ".env\n"
                                      ".env.*\n"
                                      "*.pem\n"
                                      "*.p8\n"
                                      "*.p12\n"
                                      "*secret*\n"
                                      "*SECRET*\n"
                                      "*password*\n");

namespace {

constexpr double stepTimeout = 300;
constexpr double stagingTimeout = 900;

// g++ 12 cannot take a braced list as an argument inside a coroutine; the fixed command lines
// live here.
const QStringList initArgs{"init", "--quiet", "-b", "main"};
const QStringList addArgs{"add", "-A"};
const QStringList stagedArgs{"diff", "--cached", "--name-only", "-z"};
const QStringList resetArgs{"reset", "--quiet"};
const QStringList headArgs{"rev-parse", "--verify", "--quiet", "HEAD"};
const QStringList originArgs{"remote", "get-url", "origin"};
const QStringList refsArgs{"for-each-ref", "--format=%(objectname)"};

std::string_view viewOf(const QByteArray &bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

/// The whole plain file at `path`, never through a link; none when it cannot be read.
std::optional<QByteArray> readPlainFile(const fs::path &path) {
    std::optional<std::string> text = SafeFiles::readPlainFile(path);
    if (!text) return std::nullopt;
    return QByteArray::fromStdString(*text);
}

/// Writes `ignore` as the folder's ".gitignore" through a temporary file that is moved into place
/// only while nothing is there, so a file that appeared meanwhile is never replaced.
void writeIgnore(const fs::path &folder) {
    std::string temp = (folder / ".gitignore.foldwright-XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return;
    const bool written = SafeFiles::writeAll(fd, ignore.toStdString()) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !SafeFiles::move(temp, folder / ".gitignore")) ::unlink(temp.c_str());
}

bool isOurIgnore(const fs::path &folder) {
    const std::optional<QByteArray> text = readPlainFile(folder / ".gitignore");
    return text && *text == ignore.toUtf8();
}

/// Takes away what this run made: its ".git", and its ".gitignore" while that still holds
/// exactly the text the run wrote (one the person wrote meanwhile stays). Errors are ignored.
void removeMade(const fs::path &folder, bool git, bool ignoreFile) {
    std::error_code ec;
    if (git) fs::remove_all(folder / ".git", ec);
    if (ignoreFile && isOurIgnore(folder)) fs::remove(folder / ".gitignore", ec);
}

QCoro::Task<> cleanUp(fs::path folder, bool git, bool ignoreFile) {
    co_await QtConcurrent::run(removeMade, folder, git, ignoreFile);
}

/// The index of a repository that was there before the run, to put the person's staged changes
/// back exactly as they were: unstaging everything would drop what they had staged.
struct SavedIndex {
    fs::path file;
    /// None when there was no index (nothing staged, nothing committed).
    std::optional<QByteArray> bytes;
    /// Git trusts an entry's cached file times only when they are older than the index file
    /// itself; a restored index keeps its old time, or a file changed in the same second as it
    /// was staged would read as unchanged.
    timespec modified{};
};

/// Writes `bytes` to the new file `fd` with the file time `modified`, and closes it.
bool fillWithTime(int fd, const QByteArray &bytes, timespec modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    const bool written = SafeFiles::writeAll(fd, viewOf(bytes)) && ::futimens(fd, times) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written;
}

int createNew(const fs::path &path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

/// The index as it is now; a copy of it is kept beside the mark, so that a run that is ended
/// before it could put the staging back leaves it for the next one.
SavedIndex saveIndex(const fs::path &folder) {
    SavedIndex saved{Git::gitDirectory(folder) / "index", std::nullopt, {}};
    struct stat before {};
    if (::lstat(saved.file.c_str(), &before) != 0) return saved;
    saved.bytes = readPlainFile(saved.file);
    saved.modified = before.st_mtim;
    struct stat after {};
    // Written meanwhile: what was read may be half of two versions.
    if (::lstat(saved.file.c_str(), &after) != 0 || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec || after.st_size != before.st_size)
        saved.bytes.reset();
    const fs::path copy = BackupMarker::savedIndex(folder);
    ::unlink(copy.c_str());
    if (!saved.bytes) return saved;
    const int fd = createNew(copy);
    if (fd >= 0 && !fillWithTime(fd, *saved.bytes, saved.modified)) ::unlink(copy.c_str());
    return saved;
}

/// Writes the saved index back the way git itself does: under "index.lock", so it never runs
/// over a git command that holds the index at the same moment. False when nothing was written.
bool restoreIndex(const SavedIndex &saved) {
    if (!saved.bytes) return false;
    fs::path lock = saved.file;
    lock += ".lock";
    const int fd = createNew(lock);
    if (fd < 0) return false;
    if (fillWithTime(fd, *saved.bytes, saved.modified) && ::rename(lock.c_str(), saved.file.c_str()) == 0) return true;
    ::unlink(lock.c_str());
    return false;
}

/// The copy of the index an ended run kept, put back; false when there is none.
bool restoreKeptIndex(const fs::path &folder) {
    const fs::path copy = BackupMarker::savedIndex(folder);
    struct stat info {};
    if (::lstat(copy.c_str(), &info) != 0) return false;
    return restoreIndex(SavedIndex{Git::gitDirectory(folder) / "index", readPlainFile(copy), info.st_mtim});
}

/// The commit the repository's HEAD names; none when it names none.
QCoro::Task<std::optional<QString>> currentHead(fs::path folder) {
    const ShellResult head = co_await Git::query(headArgs, folder, stepTimeout);
    if (!head.ok()) co_return std::nullopt;
    co_return head.trimmedOut();
}

/// True when every entry of HEAD's reflog in `gitDir` moved HEAD to `commit`: HEAD never named
/// another commit. True without a reflog.
bool headOnlyEverNamed(fs::path gitDir, QString commit) {
    const std::optional<std::string> log = SafeFiles::readPlainFile(gitDir / "logs" / "HEAD");
    if (!log) return !SafeFiles::exists(gitDir / "logs" / "HEAD");
    const std::string id = commit.toStdString();
    std::size_t at = 0;
    while (at < log->size()) {
        const std::size_t end = std::min(log->find('\n', at), log->size());
        const std::string_view line(log->data() + at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        // "<old> <new> <who> <when>\t<message>"
        const std::size_t second = line.find(' ');
        if (second == std::string_view::npos || line.substr(second + 1, id.size()) != id) return false;
    }
    return true;
}

/// True when the ".git" a run made holds no commit, or only the run's own: a first commit under
/// the run's message that every branch, tag and HEAD names, and the only one HEAD ever named.
/// Commits made since (by the person or Claude) make it false.
QCoro::Task<bool> holdsOnlyItsOwnCommit(fs::path folder, BackupMarker::Mark mark) {
    const ShellResult refs = co_await Git::query(refsArgs, folder, stepTimeout);
    if (!refs.ok()) co_return false;
    std::set<QString> named;
    for (const QString &id : refs.out.split(u'\n', Qt::SkipEmptyParts))
        named.insert(id.trimmed());
    const std::optional<QString> head = co_await currentHead(folder);
    if (head) named.insert(*head);
    if (named.empty()) co_return true;
    if (named.size() > 1 || !mark.message) co_return false;

    const QString commit = *named.begin();
    QStringList show;
    show << QString("cat-file") << QString("commit") << commit;
    const ShellResult shown = co_await Git::query(show, folder, stepTimeout);
    if (!shown.ok()) co_return false;
    const qsizetype headerEnd = shown.out.indexOf(QStringLiteral("\n\n"));
    if (headerEnd < 0) co_return false;
    for (const QString &line : shown.out.left(headerEnd).split(u'\n'))
        if (line.startsWith(u"parent ")) co_return false;
    if (shown.out.mid(headerEnd + 2).trimmed() != mark.message->trimmed()) co_return false;
    const bool only = co_await QtConcurrent::run(headOnlyEverNamed, Git::gitDirectory(folder), commit);
    co_return only;
}

/// What an unfinished run left, after `recover` has dealt with it.
struct Leftover {
    /// What the unfinished run left is carried on: its commit (or commits made since in the
    /// ".git" it made) and, once it had begun to publish, its repository.
    bool resumed = false;
    /// The folder's ".git" is the backup's own.
    bool madeGit = false;
    /// The folder's ".gitignore" is the backup's own, exactly as it wrote it.
    bool madeIgnore = false;
};

/// Finds what a run that was ended half-way left in `folder`. Before it committed, its leftovers
/// are taken away (a ".git" it made, an ignore file it wrote, the person's staging put back).
/// Once it had committed, or begun to publish (GitHub may hold the repository), or commits were
/// made since in the ".git" it made, they are kept and the next run carries on with them.
QCoro::Task<Leftover> recover(fs::path folder, std::chrono::system_clock::time_point began) {
    co_await QtConcurrent::run(BackupMarker::removeStrays, folder, ignore.toStdString());
    const std::optional<BackupMarker::Mark> mark = co_await QtConcurrent::run(BackupMarker::read, folder);
    if (!mark) {
        // A mark that cannot be read tells nothing of what is whose: the rest stays as it is.
        if (BackupMarker::present(folder)) co_await QtConcurrent::run(BackupMarker::remove, folder);
        co_return Leftover{};
    }
    bool ignoreOurs = false;
    if (mark->madeIgnore) ignoreOurs = co_await QtConcurrent::run(isOurIgnore, folder);
    if (mark->publishTo) co_return Leftover{true, mark->madeGit, ignoreOurs};
    if (mark->madeGit) {
        const bool onlyItsOwn = co_await holdsOnlyItsOwnCommit(folder, *mark);
        if (!onlyItsOwn) co_return Leftover{true, true, ignoreOurs};
        co_await cleanUp(folder, true, ignoreOurs);
        co_return Leftover{};
    }
    // The person's own repository: its HEAD moved on once the run's commit was made (or the
    // person committed since). That commit holds their changes and goes to GitHub now;
    // before it, the staging is theirs and comes back.
    const std::optional<QString> head = co_await currentHead(folder);
    if (head != mark->head) co_return Leftover{true, false, ignoreOurs};
    // A lock the ended run's git left would keep the staging from coming back.
    const Git::IndexLock lock = co_await Git::clearStaleLock(folder, began);
    Q_UNUSED(lock);
    const bool restored = co_await QtConcurrent::run(restoreKeptIndex, folder);
    if (!restored) {
        const ShellResult reset = co_await Git::run(resetArgs, folder, stepTimeout);
        Q_UNUSED(reset);
    }
    co_await QtConcurrent::run(BackupMarker::remove, folder);
    co_return Leftover{false, false, ignoreOurs};
}

/// What one run found and made; every clean-up goes by it.
struct Run {
    fs::path folder;
    /// ".git" was there when the run began.
    bool hadGit = false;
    /// The ".git" is the backup's own: made by this run, or by the unfinished run it carries on.
    bool madeGit = false;
    /// The ".gitignore" is the backup's own, or will be written by this run.
    bool madeIgnore = false;
    /// Carries on an unfinished run that had committed or begun to publish.
    bool resumed = false;
    /// The index of the person's own repository when the run began.
    SavedIndex before;
};

/// Gives back the staging the run found (with `staging`); without a whole copy of it, unstages
/// everything.
QCoro::Task<> restoreStaging(const Run &run) {
    const bool restored = co_await QtConcurrent::run(restoreIndex, run.before);
    if (restored) co_return;
    // No whole index was saved (there was none, or git was writing it).
    const ShellResult reset = co_await Git::run(resetArgs, run.folder, stepTimeout);
    Q_UNUSED(reset);
}

/// Puts the folder back after a refusal or a failure before the publish step: a carried-on run
/// only gives the staging back (its commit stays, and GitHub may hold its repository); a made
/// ".git" goes with the made ignore file; in the person's repository their staging comes back
/// (with `staging`) and the made ignore file goes (with `ignoreFile`).
QCoro::Task<> putBack(const Run &run, bool staging, bool ignoreFile) {
    if (run.resumed) {
        if (staging) co_await restoreStaging(run);
        co_return;
    }
    if (run.madeGit) {
        co_await cleanUp(run.folder, true, run.madeIgnore);
        co_return;
    }
    if (staging) co_await restoreStaging(run);
    if (ignoreFile && run.madeIgnore) co_await cleanUp(run.folder, false, true);
    co_await QtConcurrent::run(BackupMarker::remove, run.folder);
}

/// True when the publish step got as far as GitHub: it wrote down its repository and the
/// folder's repository now has an "origin", which GitHub's tool adds once it created the
/// repository.
QCoro::Task<bool> reachedGitHub(fs::path folder) {
    const std::optional<BackupMarker::Mark> mark = co_await QtConcurrent::run(BackupMarker::read, folder);
    if (!mark || !mark->publishTo) co_return false;
    const ShellResult origin = co_await Git::query(originArgs, folder, stepTimeout);
    co_return origin.ok();
}

/// Makes the folder's ".git", marked as the backup's own from the moment it exists, and a
/// repository in it. A failure, already put back.
QCoro::Task<std::optional<QString>> makeRepository(fs::path folder, bool madeIgnore, QString message) {
    BackupMarker::Mark mark;
    mark.madeGit = true;
    mark.madeIgnore = madeIgnore;
    mark.message = message;
    const int error = co_await QtConcurrent::run(BackupMarker::makeGitFolder, folder, mark);
    if (error != 0) co_return BackupSentences::cannotPrepare(QString::fromLocal8Bit(std::strerror(error)));
    const ShellResult made = co_await Git::run(initArgs, folder, stepTimeout);
    if (made.ok()) co_return std::nullopt;
    co_await cleanUp(folder, true, false);
    co_return made.message();
}

/// Marks the person's own repository before the run changes it: the commit it names, and a
/// copy of its index kept beside the mark.
QCoro::Task<SavedIndex> markExisting(fs::path folder, bool madeIgnore, QString message) {
    SavedIndex before = co_await QtConcurrent::run(saveIndex, folder);
    const std::optional<QString> head = co_await currentHead(folder);
    BackupMarker::Mark mark;
    mark.madeIgnore = madeIgnore;
    mark.head = head;
    mark.message = message;
    const bool marked = co_await QtConcurrent::run(BackupMarker::write, folder, mark);
    Q_UNUSED(marked); // without it, an ended run's staging cannot be put back; the run itself is unharmed
    co_return before;
}

} // namespace

std::optional<QString> sizeRefusal(const fs::path &folder, const std::vector<std::string> &paths) {
    std::int64_t total = 0;
    for (const std::string &path : paths) {
        struct stat info {};
        const fs::path item = folder / path;
        const std::int64_t size = ::lstat(item.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
        if (size > Git::largestFileBytes) return BackupSentences::fileTooBig(QString::fromUtf8(path));
        total += size;
    }
    if (total > maxTotalBytes) return BackupSentences::folderTooBig;
    return std::nullopt;
}

std::optional<QString> unfinishedPublish(const fs::path &folder) {
    FOLDWRIGHT_ASSERT_OFF_MAIN_THREAD();
    const std::optional<BackupMarker::Mark> mark = BackupMarker::read(folder);
    if (!mark) return std::nullopt;
    return mark->publishTo;
}

QCoro::Task<Outcome> run(fs::path folder, QString message, std::optional<Git::Identity> identity, Publish publish) {
    const auto began = std::chrono::system_clock::now();
    const Leftover left = co_await recover(folder, began);

    // The facts are taken before anything is written, and every clean-up goes by them: what was
    // there before the run is never taken away. A link counts as there, even a broken one.
    Run run;
    run.folder = folder;
    run.hadGit = SafeFiles::exists(folder / ".git");
    const bool ignoreThere = SafeFiles::exists(folder / ".gitignore");
    run.resumed = left.resumed;
    run.madeGit = left.resumed ? left.madeGit : !run.hadGit;
    run.madeIgnore = left.madeIgnore || !ignoreThere;

    // Checks that change nothing: the history is the folder's own, and no other project is in it.
    if (run.hadGit) {
        const std::optional<QString> foreign = co_await BackupChecks::foreignHistory(folder);
        if (foreign) co_return Outcome::failure(*foreign);
    }
    const QByteArray toBeWritten = ignoreThere ? QByteArray() : ignore.toUtf8();
    const std::optional<QString> nested = co_await BackupChecks::nestedRepository(folder, run.hadGit, toBeWritten);
    if (nested) co_return Outcome::failure(*nested);
    // Staging everything would mark a conflict as resolved and the backup would publish the markers.
    if (run.hadGit) {
        const bool halfDone = co_await Git::isHalfDone(folder);
        if (halfDone) co_return Outcome::failure(GitSentences::halfDoneMerge, Outcome::Kind::halfDone);
    }

    if (!run.hadGit) {
        const std::optional<QString> failed = co_await makeRepository(folder, run.madeIgnore, message);
        if (failed) co_return Outcome::failure(*failed);
    } else if (!run.resumed) {
        run.before = co_await markExisting(folder, run.madeIgnore, message);
    } else {
        run.before = co_await QtConcurrent::run(saveIndex, folder);
    }
    if (run.resumed && run.madeIgnore && !ignoreThere) {
        std::optional<BackupMarker::Mark> mark = co_await QtConcurrent::run(BackupMarker::read, folder);
        if (mark) {
            mark->madeIgnore = true;
            const bool marked = co_await QtConcurrent::run(BackupMarker::write, folder, *mark);
            Q_UNUSED(marked);
        }
    }
    if (!ignoreThere) writeIgnore(folder);

    const Git::IndexLock lock = co_await Git::awaitFreeIndex(folder, began);
    Q_UNUSED(lock); // one still held makes git say so
    const ShellResult added = co_await Git::run(addArgs, folder, stagingTimeout);
    if (!added.ok()) {
        co_await putBack(run, false, true);
        co_return Outcome::failure(Git::failureText(added));
    }

    const ShellResult staged = co_await Git::run(stagedArgs, folder, stepTimeout);
    // Names stay bytes from git's listing to lstat: one that is not UTF-8 is measured too.
    const std::vector<std::string> paths = Git::nulSeparated(staged.outBytes);
    std::optional<QString> refusal = co_await BackupChecks::stagedRepository(folder);
    if (!refusal) refusal = co_await QtConcurrent::run(sizeRefusal, folder, paths);
    if (!refusal && !run.resumed) {
        // The ignore file this run wrote is no reason for a backup; a carried-on run has its
        // commit already.
        const bool onlyOurIgnore =
            run.madeIgnore &&
            std::all_of(paths.begin(), paths.end(), [](const std::string &path) { return path == ".gitignore"; });
        if (paths.empty() || onlyOurIgnore) refusal = BackupSentences::nothingToBackUp;
    }
    if (refusal) {
        co_await putBack(run, true, true);
        co_return Outcome::failure(*refusal);
    }

    const Outcome committed = co_await Git::commitAll(folder, message, identity);
    if (!committed.succeeded()) {
        // Nothing is removed from a repository that was there; only the person's staging comes back.
        co_await putBack(run, true, false);
        co_return committed;
    }

    const Outcome published = co_await publish(folder);
    if (published.succeeded()) {
        co_await QtConcurrent::run(BackupMarker::remove, folder);
        co_return published;
    }
    // Once GitHub holds the repository, everything stays for the next backup to carry on. Before
    // that, a made ".git" goes; in a repository that was there the new commit stays.
    bool keep = run.resumed;
    if (!keep) keep = co_await reachedGitHub(folder);
    if (!keep && run.madeGit)
        co_await cleanUp(folder, true, run.madeIgnore);
    else if (!keep)
        co_await QtConcurrent::run(BackupMarker::remove, folder);
    co_return published;
}

} // namespace Backup
