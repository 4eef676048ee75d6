#include "backup/backup_checks.h"

#include "backup/backup_sentences.h"
#include "platform/byte_text.h"
#include "platform/safe_files.h"
#include "tools/git.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace BackupChecks {
namespace {

constexpr double queryTimeout = 20;
constexpr double setUpTimeout = 60;
/// Listing every file of the folder takes as long as staging it.
constexpr double listingTimeout = 900;

// g++ 12 cannot take a braced list as an argument inside a coroutine; the fixed command lines
// live here.
// `--git-dir` and `--git-common-dir` may answer relative to the folder (`--path-format`, which
// would make them absolute, needs git 2.31).
const QStringList whereArgs{"rev-parse", "--show-toplevel", "--git-dir", "--git-common-dir"};
const QStringList stageArgs{"ls-files", "--stage", "-z"};
/// A repository inside another is held in the index as this kind of entry.
const QString pointerMode = QStringLiteral("160000 ");

/// True when `reported`, a path git gave for `folder` (absolute, or relative to it), is `expected`.
bool samePlace(const QString &reported, const fs::path &folder, const fs::path &expected) {
    std::error_code ec;
    return fs::equivalent(folder / ByteText::toPath(reported), expected, ec);
}

/// A fresh folder of our own in the temporary folder; the system's reason when none could be made.
struct Scratch {
    fs::path folder;
    QString error;
};

Scratch makeScratch() {
    const QString name =
        QStringLiteral("foldwright-backup-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const fs::path folder = ByteText::toPath(QDir::tempPath()) / ByteText::toPath(name);
    if (::mkdir(folder.c_str(), 0700) != 0) return {{}, QString::fromLocal8Bit(std::strerror(errno))};
    return {folder, {}};
}

void removeScratch(fs::path folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
}

/// The patterns the listing leaves out besides the ignore files: the repository's own exclude
/// file first, then the ignore file the run will write, which stands above it.
bool writeExcludes(fs::path scratch, fs::path folder, bool hadGit, QByteArray extraIgnore) {
    QByteArray patterns;
    if (hadGit) {
        const std::optional<std::string> own = SafeFiles::readPlainFile(folder / ".git" / "info" / "exclude");
        if (own) patterns = QByteArray::fromStdString(*own) + '\n';
    }
    patterns += extraIgnore;
    std::error_code ec;
    fs::create_directories(scratch / "info", ec);
    const int fd = ::open((scratch / "info" / "exclude").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written =
        SafeFiles::writeAll(fd, std::string_view(patterns.constData(), static_cast<std::size_t>(patterns.size())));
    return ::close(fd) == 0 && written;
}

} // namespace

QCoro::Task<std::optional<QString>> foreignHistory(fs::path folder) {
    if (!SafeFiles::isFolder(folder / ".git"))
        co_return BackupSentences::historyElsewhere(ByteText::fromPath(folder.filename()));
    const ShellResult where = co_await Git::query(whereArgs, folder, queryTimeout);
    if (!where.ok()) co_return where.message();
    const QStringList lines = where.out.split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() == 3 && samePlace(lines[0], folder, folder) && samePlace(lines[1], folder, folder / ".git") &&
        samePlace(lines[2], folder, folder / ".git"))
        co_return std::nullopt;
    co_return BackupSentences::historyElsewhere(ByteText::fromPath(folder.filename()));
}

QCoro::Task<std::optional<QString>> nestedRepository(fs::path folder, bool hadGit, QByteArray extraIgnore) {
    const Scratch scratch = co_await QtConcurrent::run(makeScratch);
    if (scratch.folder.empty()) co_return BackupSentences::cannotPrepare(scratch.error);

    // An empty index of our own: every file of the folder counts as new, so a repository that
    // the folder's own index already holds is found too.
    QStringList init;
    init << QString("init") << QString("--quiet") << QString("--bare") << ByteText::fromPath(scratch.folder);
    const ShellResult made = co_await Git::run(init, scratch.folder, setUpTimeout);
    bool excluded = false;
    if (made.ok()) excluded = co_await QtConcurrent::run(writeExcludes, scratch.folder, folder, hadGit, extraIgnore);
    ShellResult listed = made;
    if (made.ok() && !excluded)
        listed = ShellResult{-1, QString(), QStringLiteral("The temporary folder can't be written.")};
    if (excluded) {
        QStringList list;
        list << QString("-c") << QString("core.bare=false")
             << QString("--git-dir=") + ByteText::fromPath(scratch.folder)
             << QString("--work-tree=") + ByteText::fromPath(folder) << QString("ls-files") << QString("-z")
             << QString("--others") << QString("--exclude-standard");
        listed = co_await Git::query(list, folder, listingTimeout);
    }
    co_await QtConcurrent::run(removeScratch, scratch.folder);
    if (!listed.ok()) co_return listed.message();

    // git lists a repository inside the folder as its folder, with a "/" at the end, and does
    // not go into it.
    for (const QString &path : listed.out.split(QChar(u'\0'), Qt::SkipEmptyParts))
        if (path.endsWith(u'/'))
            co_return BackupSentences::holdsAnotherProject(ByteText::fromPath(folder.filename()), path.chopped(1));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> stagedRepository(fs::path folder) {
    const ShellResult staged = co_await Git::query(stageArgs, folder, queryTimeout);
    for (const QString &entry : staged.out.split(QChar(u'\0'), Qt::SkipEmptyParts)) {
        if (!entry.startsWith(pointerMode)) continue;
        const qsizetype tab = entry.indexOf(u'\t');
        if (tab >= 0)
            co_return BackupSentences::holdsAnotherProject(ByteText::fromPath(folder.filename()), entry.mid(tab + 1));
    }
    co_return std::nullopt;
}

} // namespace BackupChecks
