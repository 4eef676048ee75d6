#include "store/loose_folders.h"

#include "backup/backup.h"
#include "backup/backup_sentences.h"
#include "backup/loose_scanner.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/safe_join.h"
#include "store/project.h"
#include "store/store.h"
#include "tools/github.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

constexpr double publishTimeout = 1800;
const QString hiddenKey = QStringLiteral("hiddenLooseFolders");

std::vector<LooseFolder>::const_iterator firstNamed(const std::vector<LooseFolder> &list, const QString &name) {
    return std::find_if(list.begin(), list.end(), [&](const LooseFolder &f) { return f.name == name; });
}

} // namespace

LooseFolders::LooseFolders(Store &store, const RemoteRepos &remote) : store_(store), remote_(remote) {}

std::set<QString> LooseFolders::hiddenLooseFolders() {
    const QStringList stored = Defaults::stringList(hiddenKey).value_or(QStringList());
    return std::set<QString>(stored.begin(), stored.end());
}

void LooseFolders::setHiddenLooseFolders(const std::set<QString> &names) {
    // A std::set of QString is already in plain text order.
    Defaults::set(hiddenKey, QStringList(names.begin(), names.end()));
}

void LooseFolders::insertHiddenLooseFolder(const QString &name) {
    std::set<QString> names = hiddenLooseFolders();
    names.insert(name);
    setHiddenLooseFolders(names);
}

void LooseFolders::setRowState(const QString &name, LooseFolder::State state) {
    const std::vector<LooseFolder> &now = store_.fields().looseFolders;
    const auto row = firstNamed(now, name);
    if (row == now.end()) return;
    std::vector<LooseFolder> updated = now;
    updated[row - now.begin()].state = std::move(state);
    store_.set(&StoreFields::looseFolders, std::move(updated));
}

void LooseFolders::removeRows(const QString &name) {
    std::vector<LooseFolder> kept;
    for (const LooseFolder &row : store_.fields().looseFolders)
        if (row.name != name) kept.push_back(row);
    store_.set(&StoreFields::looseFolders, std::move(kept));
}

QCoro::Task<> LooseFolders::refreshLooseFolders(ListScope scope, std::map<QString, QString> scanned) {
    std::set<QString> covered;
    for (const auto &[key, path] : scanned)
        covered.insert(Project::topFolder(path));
    const std::set<QString> hidden = hiddenLooseFolders();
    // Once the owner or the projects folder changed, what was found belongs to a list that is gone.
    const fs::path &folder = scope.folder;

    const std::vector<LooseFolder> fresh = co_await QtConcurrent::run(LooseScanner::find, folder, covered, hidden);
    if (scope.stale()) co_return;

    // A kept row keeps its size and a running backup; a failure goes with every rescan.
    std::vector<LooseFolder> list;
    list.reserve(fresh.size());
    const std::vector<LooseFolder> &before = store_.fields().looseFolders;
    for (LooseFolder found : fresh) {
        const auto old = firstNamed(before, found.name);
        if (old != before.end()) {
            found.sizeKB = old->sizeKB;
            if (old->state.is<LooseFolder::State::Working>()) found.state = LooseFolder::State::working();
        }
        list.push_back(std::move(found));
    }
    store_.set(&StoreFields::looseFolders, list);

    // One at a time, each shown as it comes; the list may change while one is measured, so the
    // result goes to the row of that name then, if there still is one.
    for (const LooseFolder &row : list) {
        if (row.sizeKB) continue;
        const std::optional<fs::path> path = safeChild(folder, row.name);
        if (!path) continue;
        const std::optional<std::int64_t> size = co_await LooseScanner::sizeKB(*path);
        if (scope.stale()) co_return;
        const std::vector<LooseFolder> &current = store_.fields().looseFolders;
        const auto now = firstNamed(current, row.name);
        if (now == current.end()) continue;
        std::vector<LooseFolder> updated = current;
        updated[now - current.begin()].sizeKB = size;
        store_.set(&StoreFields::looseFolders, std::move(updated));
    }
}

void LooseFolders::hideLooseFolder(const LooseFolder &folder) {
    const QString name = folder.name;
    insertHiddenLooseFolder(name);
    removeRows(name);
}

bool LooseFolders::mayBackUp(const QString &name) const {
    const std::vector<LooseFolder> &now = store_.fields().looseFolders;
    const auto row = firstNamed(now, name);
    return row != now.end() && !row->state.is<LooseFolder::State::Working>();
}

void LooseFolders::showInFinder(const LooseFolder &folder) {
    if (const std::optional<fs::path> path = safeChild(store_.projectsFolder(), folder.name))
        Desktop::current().revealFile(*path);
}

void LooseFolders::toggleSection() { store_.set(&StoreFields::showLoose, !store_.fields().showLoose); }

QCoro::Task<> LooseFolders::backUp(LooseFolder folder) {
    const QString n = folder.name;
    if (!mayBackUp(n)) co_return;
    // The owner and the folder as they are now, the ones the person sees; a stored owner that is
    // no login never reaches the command line.
    const ListScope scope = store_.scope();

    // The repository name holds only a-z, 0-9, ".", "_" and "-", and starts with neither "-" nor
    // ".": fit for a command line as it is.
    const QString name = LooseFolder::repoNameFor(n);
    if (name.isEmpty()) {
        setRowState(n, LooseFolder::State::failed(BackupSentences::nameUnusable));
        co_return;
    }
    const QString &owner = scope.owner;
    // The name comes from this computer's own listing of the projects folder, so any character
    // a file name may hold is fine; only a link that leads out of the folder is refused.
    const std::optional<fs::path> path = safeChild(scope.folder, n);
    const bool onGitHub = remote_.byName.count(name) > 0;
    if (onGitHub) {
        // GitHub holds the name: only a backup of this folder that was ended after it made the
        // repository there may carry on, by pushing to it.
        std::optional<QString> unfinished;
        if (path) unfinished = co_await QtConcurrent::run(&Backup::unfinishedPublish, *path);
        // Meanwhile another owner or projects folder, or a second click that got further.
        if (scope.stale() || !mayBackUp(n)) co_return;
        if (!unfinished || unfinished->compare(owner + u'/' + name, Qt::CaseInsensitive) != 0) {
            setRowState(n, LooseFolder::State::failed(BackupSentences::alreadyOnGitHub(name)));
            co_return;
        }
    }
    if (!GitHub::isValidLogin(owner)) {
        setRowState(n, LooseFolder::State::failed(BackupSentences::noOwner));
        co_return;
    }
    if (!path) {
        setRowState(n, LooseFolder::State::failed(BackupSentences::outsideProjectsFolder));
        co_return;
    }

    setRowState(n, LooseFolder::State::working());
    const QString message = QString("First backup to GitHub from ") + store_.macName();
    const Backup::Publish publish = Backup::toGitHub(owner, name, onGitHub, publishTimeout);
    const Outcome outcome = co_await Backup::run(*path, message, store_.identity(), publish);
    // Another owner or projects folder by now: a row of that name in the new list is another folder.
    if (scope.stale()) co_return;

    if (!outcome.succeeded()) {
        if (outcome.failureKind() == Outcome::Kind::signInAgain) store_.set(&StoreFields::signInAgain, true);
        setRowState(n, LooseFolder::State::failed(outcome.text()));
        co_return;
    }
    removeRows(n);
    // The new repository shows as a project once the list is read again.
    emit refreshRequested(false);
}
