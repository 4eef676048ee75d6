// The store's loose-folder list: rescanning it, measuring it, hiding a folder, and backing one up
// as a new private repository.

#include "store/store.h"

#include "backup/backup.h"
#include "backup/backup_sentences.h"
#include "backup/loose_scanner.h"
#include "platform/safe_join.h"
#include "tools/github.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

constexpr double publishTimeout = 1800;

std::vector<LooseFolder>::const_iterator firstNamed(const std::vector<LooseFolder> &list, const QString &name) {
    return std::find_if(list.begin(), list.end(), [&](const LooseFolder &f) { return f.name == name; });
}

/// The top folder a project path lies in: the path up to its first "/".
QString topFolder(const QString &relativePath) {
    const qsizetype slash = relativePath.indexOf(u'/');
    return slash < 0 ? relativePath : relativePath.left(slash);
}

} // namespace

QCoro::Task<> Store::refreshLooseFolders(std::map<QString, QString> scanned) {
    assertMainThread();
    std::set<QString> covered;
    for (const auto &[key, path] : scanned)
        covered.insert(topFolder(path));
    const std::set<QString> hidden = hiddenLooseFolders();
    const fs::path folder = documents();
    // Once the owner or the projects folder changed, what was found belongs to a list that is gone.
    const std::uint64_t generation = generation_;

    const std::vector<LooseFolder> fresh = co_await QtConcurrent::run(LooseScanner::find, folder, covered, hidden);
    if (generation_ != generation) co_return;

    // A kept row keeps its size and a running backup; a failure goes with every rescan.
    std::vector<LooseFolder> list;
    list.reserve(fresh.size());
    for (LooseFolder found : fresh) {
        const auto old = firstNamed(looseFolders_, found.name);
        if (old != looseFolders_.end()) {
            found.sizeKB = old->sizeKB;
            if (old->state.is<LooseFolder::State::Working>()) found.state = LooseFolder::State::working();
        }
        list.push_back(std::move(found));
    }
    setLooseFolders(list);

    // One at a time, each shown as it comes; the list may change while one is measured, so the
    // result goes to the row of that name then, if there still is one.
    for (const LooseFolder &row : list) {
        if (row.sizeKB) continue;
        const std::optional<fs::path> path = safeChild(folder, row.name);
        if (!path) continue;
        const std::optional<std::int64_t> size = co_await LooseScanner::sizeKB(*path);
        if (generation_ != generation) co_return;
        const auto now = firstNamed(looseFolders_, row.name);
        if (now == looseFolders_.end()) continue;
        std::vector<LooseFolder> updated = looseFolders_;
        updated[now - looseFolders_.begin()].sizeKB = size;
        setLooseFolders(std::move(updated));
    }
}

void Store::hideLooseFolder(const LooseFolder &folder) {
    assertMainThread();
    const QString name = folder.name;
    insertHiddenLooseFolder(name);
    std::vector<LooseFolder> kept;
    for (const LooseFolder &row : looseFolders_)
        if (row.name != name) kept.push_back(row);
    setLooseFolders(std::move(kept));
}

QCoro::Task<> Store::backUp(LooseFolder folder) {
    assertMainThread();
    const QString n = folder.name;
    const auto setState = [this](const QString &name, LooseFolder::State state) {
        const auto row = firstNamed(looseFolders_, name);
        if (row == looseFolders_.end()) return;
        std::vector<LooseFolder> updated = looseFolders_;
        updated[row - looseFolders_.begin()].state = std::move(state);
        setLooseFolders(std::move(updated));
    };

    const auto row = firstNamed(looseFolders_, n);
    if (row == looseFolders_.end() || row->state.is<LooseFolder::State::Working>()) co_return;

    // The repository name holds only a-z, 0-9, ".", "_" and "-", and starts with neither "-" nor
    // ".": fit for a command line as it is.
    const QString name = LooseFolder::repoNameFor(n);
    if (name.isEmpty()) {
        setState(n, LooseFolder::State::failed(BackupSentences::nameUnusable));
        co_return;
    }
    // The owner as it is now, the one the person sees; a stored value that is no login never
    // reaches the command line.
    const QString owner = GitHub::org();
    // The name comes from this computer's own listing of the projects folder, so any character
    // a file name may hold is fine; only a link that leads out of the folder is refused.
    const std::optional<fs::path> path = safeChild(documents(), n);
    const bool onGitHub = remote.count(name) > 0;
    if (onGitHub) {
        // GitHub holds the name: only a backup of this folder that was ended after it made the
        // repository there may carry on, by pushing to it.
        std::optional<QString> unfinished;
        if (path) unfinished = Backup::unfinishedPublish(*path);
        if (!unfinished || unfinished->compare(owner + u'/' + name, Qt::CaseInsensitive) != 0) {
            setState(n, LooseFolder::State::failed(BackupSentences::alreadyOnGitHub(name)));
            co_return;
        }
    }
    if (!GitHub::isValidLogin(owner)) {
        setState(n, LooseFolder::State::failed(BackupSentences::noOwner));
        co_return;
    }
    if (!path) {
        setState(n, LooseFolder::State::failed(BackupSentences::outsideProjectsFolder));
        co_return;
    }

    setState(n, LooseFolder::State::working());
    const QString message = QString("First backup to GitHub from ") + macName();
    const Backup::Publish publish = Backup::toGitHub(owner, name, onGitHub, publishTimeout);
    const std::uint64_t generation = generation_;
    const Outcome outcome = co_await Backup::run(*path, message, identity(), publish);
    // Another owner or projects folder by now: a row of that name in the new list is another folder.
    if (generation_ != generation) co_return;

    if (!outcome.succeeded()) {
        setState(n, LooseFolder::State::failed(outcome.text()));
        co_return;
    }
    std::vector<LooseFolder> kept;
    for (const LooseFolder &other : looseFolders_)
        if (other.name != n) kept.push_back(other);
    setLooseFolders(std::move(kept));
    // The new repository shows as a project once the list is read again.
    if (onRefreshRequested) onRefreshRequested(false);
}
