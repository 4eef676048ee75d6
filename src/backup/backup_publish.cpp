// A loose folder's publish step: a new private repository on GitHub, or, for a backup that
// carries on an ended one, the repository that run had already made there.

#include "backup/backup.h"

#include "backup/backup_marker.h"
#include "tools/git.h"
#include "tools/github.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace fs = std::filesystem;

namespace Backup {
namespace {

constexpr double stepTimeout = 300;

const QStringList originArgs{"remote", "get-url", "origin"};
const QStringList forgetOriginArgs{"remote", "remove", "origin"};
const QStringList pushArgs{"push", "--quiet", "-u", "origin", "HEAD"};

/// Writes down in the mark (when the run made one) where the run publishes to, before GitHub is
/// asked for anything; answers where an ended run had begun to publish.
std::optional<QString> notePublishing(fs::path folder, QString target) {
    std::optional<BackupMarker::Mark> mark = BackupMarker::read(folder);
    if (!mark) return std::nullopt;
    const std::optional<QString> before = mark->publishTo;
    mark->publishTo = target;
    BackupMarker::write(folder, *mark);
    return before;
}

/// Sends the committed folder to `owner`/`name`, which GitHub holds already, as "origin".
QCoro::Task<Outcome> pushTo(QString owner, QString name, fs::path folder, double timeoutSeconds) {
    const QString address = GitHub::webAddress(owner, name);
    const ShellResult origin = co_await Git::query(originArgs, folder, stepTimeout);
    if (!origin.ok() || origin.trimmedOut() != address) {
        QStringList set;
        set << QString("remote") << QString(origin.ok() ? "set-url" : "add") << QString("--") << QString("origin")
            << address;
        const ShellResult changed = co_await Git::run(set, folder, stepTimeout);
        if (!changed.ok()) co_return Outcome::failure(changed.message());
    }
    const ShellResult pushed = co_await Git::run(pushArgs, folder, timeoutSeconds);
    if (pushed.ok()) co_return Outcome::success();
    co_return Outcome::failure(pushed.message());
}

QCoro::Task<Outcome> publishToGitHub(QString owner, QString name, bool onGitHub, double timeoutSeconds,
                                     fs::path folder) {
    const QString target = owner + u'/' + name;
    const std::optional<QString> before = co_await QtConcurrent::run(notePublishing, folder, target);
    // GitHub's names do not tell upper from lower case.
    const bool carriesOn = before && before->compare(target, Qt::CaseInsensitive) == 0;
    if (carriesOn && onGitHub) {
        const Outcome pushed = co_await pushTo(owner, name, folder, timeoutSeconds);
        co_return pushed;
    }
    if (before) {
        // GitHub's tool adds "origin" itself and refuses a folder that has one; this one was
        // added by the ended run (for this repository, or for one of an owner chosen before).
        const ShellResult forgot = co_await Git::run(forgetOriginArgs, folder, stepTimeout);
        Q_UNUSED(forgot);
    }
    const ShellResult created = co_await GitHub::createRepository(owner, name, std::nullopt, folder, timeoutSeconds);
    if (created.ok()) co_return Outcome::success();
    if (carriesOn && GitHub::nameTaken(created)) {
        const Outcome pushed = co_await pushTo(owner, name, folder, timeoutSeconds);
        co_return pushed;
    }
    co_return GitHub::failureOf(created);
}

} // namespace

Publish toGitHub(QString owner, QString name, bool onGitHub, double timeoutSeconds) {
    return [owner, name, onGitHub, timeoutSeconds](fs::path folder) {
        return publishToGitHub(owner, name, onGitHub, timeoutSeconds, std::move(folder));
    };
}

} // namespace Backup
