#include "backup/backup.h"

#include "backup/backup_sentences.h"
#include "platform/safe_files.h"
#include "tools/git.h"
#include "tools/git_actions.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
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
                                      "# Files that usually hold passwords or keys stay on this Mac\n"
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

fs::path fromText(const QString &text) { return fs::path(QFile::encodeName(text).toStdString()); }

bool writeAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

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
    const bool written = writeAll(fd, ignore.toUtf8()) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !SafeFiles::move(temp, folder / ".gitignore")) ::unlink(temp.c_str());
}

/// Takes away what this run made: its ".git", and its ".gitignore" while that still holds
/// exactly the text the run wrote (one the person wrote meanwhile stays). Errors are ignored.
void removeMade(const fs::path &folder, bool git, bool ignoreFile) {
    std::error_code ec;
    if (git) fs::remove_all(folder / ".git", ec);
    if (!ignoreFile) return;
    const fs::path file = folder / ".gitignore";
    const std::optional<QByteArray> text = readPlainFile(file);
    if (text && *text == ignore.toUtf8()) fs::remove(file, ec);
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
    return saved;
}

/// Writes the saved index back the way git itself does: under "index.lock", so it never runs
/// over a git command that holds the index at the same moment. False when nothing was written.
bool restoreIndex(const SavedIndex &saved) {
    if (!saved.bytes) return false;
    fs::path lock = saved.file;
    lock += ".lock";
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const timespec times[2] = {{0, UTIME_OMIT}, saved.modified};
    const bool written = writeAll(fd, *saved.bytes) && ::futimens(fd, times) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (written && ::rename(lock.c_str(), saved.file.c_str()) == 0) return true;
    ::unlink(lock.c_str());
    return false;
}

/// Puts the folder back after a refusal: staged changes as before, made files gone.
QCoro::Task<> undo(fs::path folder, bool hadGit, bool hadIgnore, SavedIndex before) {
    if (!hadGit) {
        co_await cleanUp(folder, true, !hadIgnore);
        co_return;
    }
    const bool restored = co_await QtConcurrent::run(restoreIndex, before);
    if (!restored) {
        // No whole index was saved (there was none, or git was writing it): unstage everything.
        const ShellResult reset = co_await Git::run(resetArgs, folder, stepTimeout);
        Q_UNUSED(reset);
    }
    if (!hadIgnore) co_await cleanUp(folder, false, true);
}

} // namespace

std::optional<QString> sizeRefusal(const fs::path &folder, const QStringList &paths) {
    std::int64_t total = 0;
    for (const QString &path : paths) {
        struct stat info {};
        const fs::path item = folder / fromText(path);
        const std::int64_t size = ::lstat(item.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
        if (size > maxFileBytes) return BackupSentences::fileTooBig(path);
        total += size;
    }
    if (total > maxTotalBytes) return BackupSentences::folderTooBig;
    return std::nullopt;
}

QCoro::Task<Outcome> run(fs::path folder, QString message, std::optional<Git::Identity> identity, Publish publish) {
    // Both facts are taken before anything is written, and every clean-up goes by them: what
    // was there before the run is never taken away. A link counts as there, even a broken one.
    const bool hadGit = SafeFiles::exists(folder / ".git");
    const bool hadIgnore = SafeFiles::exists(folder / ".gitignore");

    if (!hadIgnore) writeIgnore(folder);

    if (!hadGit) {
        const ShellResult made = co_await Git::run(initArgs, folder, stepTimeout);
        if (!made.ok()) {
            co_await cleanUp(folder, true, !hadIgnore);
            co_return Outcome::failure(made.message());
        }
    }
    SavedIndex before;
    if (hadGit) before = co_await QtConcurrent::run(saveIndex, folder);

    const ShellResult added = co_await Git::run(addArgs, folder, stagingTimeout);
    if (!added.ok()) {
        co_await cleanUp(folder, !hadGit, !hadIgnore);
        co_return Outcome::failure(added.message());
    }

    const ShellResult staged = co_await Git::run(stagedArgs, folder, stepTimeout);
    const QStringList paths = staged.out.split(QChar(u'\0'), Qt::SkipEmptyParts);
    std::optional<QString> refusal = co_await QtConcurrent::run(sizeRefusal, folder, paths);
    if (!refusal) {
        // The ignore file this run wrote is no reason for a backup.
        QStringList real = paths;
        if (!hadIgnore) real.removeAll(QString(".gitignore"));
        if (real.isEmpty()) refusal = BackupSentences::nothingToBackUp;
    }
    if (refusal) {
        co_await undo(folder, hadGit, hadIgnore, before);
        co_return Outcome::failure(*refusal);
    }

    const Outcome committed = co_await Git::commitAll(folder, message, identity);
    if (!committed.succeeded()) {
        if (!hadGit) {
            co_await cleanUp(folder, true, !hadIgnore);
        } else {
            // Nothing is removed from a repository that was there; only the person's staging
            // comes back.
            const bool restored = co_await QtConcurrent::run(restoreIndex, before);
            Q_UNUSED(restored);
        }
        co_return committed;
    }

    const Outcome published = co_await publish(folder);
    // In a repository that was there the new commit stays; in a made one everything goes.
    if (!published.succeeded() && !hadGit) co_await cleanUp(folder, true, !hadIgnore);
    co_return published;
}

} // namespace Backup
