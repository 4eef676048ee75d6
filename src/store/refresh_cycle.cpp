// The refresh cycle: from the sign-in check to the last status, with its early stops and its
// offline road, and the quick refresh of an opening window.
//
// A refresh takes the owner, the projects folder and their generation once, as it starts, and
// every step speaks of those. Every step that waits can see the person choose another owner or
// projects folder meanwhile: a refresh that finds its scope stale after a wait stops at once and
// keeps nothing it learnt, and the refresh that the choice asked for runs right after it.

#include "store/refresh_cycle.h"

#include "platform/defaults.h"
#include "platform/error_text.h"
#include "platform/projects_folder.h"
#include "platform/thread_checks.h"
#include "platform/timings.h"
#include "store/scanner.h"
#include "store/store.h"
#include "tools/github.h"
#include "tools/github_manifest.h"

#include <QCoroFuture>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <cerrno>
#include <set>

namespace {

const QString offlineNotice = QStringLiteral("Can't reach GitHub right now. Showing what's on this computer.");
/// Fewer seconds than this since GitHub last answered: opening the window only re-checks.
constexpr qint64 quickWindowSeconds = 300;

/// The folder scan, off the main thread.
Scanner::Findings scanProjects(std::filesystem::path folder, QString owner) {
    return Scanner::scanFolder(folder, owner, 4);
}

/// Why the list cannot say which projects are here, naming the folder; none when it could look.
std::optional<QString> folderProblem(const std::filesystem::path &folder, const Scanner::Findings &findings) {
    if (!findings.rootError) return std::nullopt;
    const int error = *findings.rootError;
    const QString why = error == ENOTDIR ? QStringLiteral("it is not a folder") : ErrorText::plain(error);
    return QStringLiteral("Foldwright can't look inside your projects folder ") + ProjectsFolder::display(folder) +
           QStringLiteral(" (") + why + QStringLiteral("), so it can't tell which projects are on this computer.");
}

/// Of GitHub's repositories that share a lower-cased name, each left out for the one listed
/// before it: (kept, left out), in list order.
std::vector<std::pair<QString, QString>> leftOutNames(const std::vector<RemoteRepo> &list,
                                                      const std::map<QString, RemoteRepo> &kept) {
    std::vector<std::pair<QString, QString>> leftOut;
    for (const RemoteRepo &repo : list) {
        if (repo.isArchived) continue;
        auto it = kept.find(repo.name.toLower());
        if (it != kept.end() && it->second.name != repo.name) leftOut.emplace_back(it->second.name, repo.name);
    }
    return leftOut;
}

/// Why a project or a clone is missing from `projects` although GitHub or the folder has it: one
/// key holds every spelling of a name, and the key is what the manifest, Claude Code's turns and
/// the rows go by. None when nothing listed was left out.
std::optional<QString> sameNamesNote(const std::vector<Project> &projects,
                                     const std::vector<std::pair<QString, QString>> &leftOut,
                                     const std::vector<Scanner::SpellingClash> &clashes) {
    auto listed = [&projects](const QString &name) -> const Project * {
        for (const Project &p : projects)
            if (p.key == name.toLower()) return &p;
        return nullptr;
    };
    QStringList sentences;
    for (const auto &[kept, left] : leftOut)
        if (listed(kept))
            sentences << QStringLiteral("GitHub has both ") + kept + QStringLiteral(" and ") + left +
                             QStringLiteral(", which Foldwright can't tell apart because the names differ only in "
                                            "capital letters; it shows only ") +
                             kept + QStringLiteral(". Rename one of them on GitHub to see both.");
    for (const Scanner::SpellingClash &clash : clashes) {
        const Project *shown = listed(clash.keptName);
        if (!shown || !shown->isLocal || shown->relativePath != clash.keptFolder) continue;
        sentences << QStringLiteral("The folder ") + clash.folder + QStringLiteral(" is not listed: it holds ") +
                         clash.name + QStringLiteral(", which Foldwright can't tell apart from ") + clash.keptName +
                         QStringLiteral(" (in the folder ") + clash.keptFolder +
                         QStringLiteral(") because the names differ only in capital letters.");
    }
    if (sentences.isEmpty()) return std::nullopt;
    return sentences.join(u' ');
}

/// Of the `unlisted` project keys (clones whose repository GitHub's list lacks), those GitHub
/// answers for under another of the owner's names that is `listed` (renamed on GitHub): old key →
/// new key. One it cannot find (removed) or cannot be asked about (offline) is left out.
QCoro::Task<std::map<QString, QString>> renamedClones(std::vector<QString> unlisted, std::set<QString> listed,
                                                      QString owner) {
    std::map<QString, QString> renamed;
    for (const QString &key : unlisted) {
        const std::optional<RepoAddress> now = co_await GitHub::currentAddress(key);
        if (!now || now->owner.toLower() != owner.toLower()) continue; // another owner's now
        const QString newKey = now->name.toLower();
        if (newKey != key && listed.count(newKey)) renamed.emplace(key, newKey);
    }
    co_return renamed;
}

/// What the person must know about the settings file in this run (it cannot be used, was set
/// aside because it could not be read, or a change could not be saved; it names a projects folder
/// that is not used); none when all is well.
std::optional<QString> settingsNote() {
    const Defaults::File::Trouble trouble = Defaults::shared().trouble();
    QStringList sentences;
    if (trouble.unusable)
        sentences << QStringLiteral("Your settings file ") + ProjectsFolder::display(Defaults::shared().path()) +
                         QStringLiteral(" can't be used (") + *trouble.unusable +
                         QStringLiteral("), so Foldwright uses its standard settings until you change one; your "
                                        "file stays as it is.");
    if (trouble.setAside)
        sentences << QStringLiteral("Your settings file could not be read, so Foldwright started again with its "
                                    "standard settings. The old file is kept at ") +
                         ProjectsFolder::display(*trouble.setAside) + u'.';
    if (trouble.writeFailure)
        sentences << QStringLiteral("Couldn't save your settings (") + *trouble.writeFailure +
                         QStringLiteral("). Your last change lasts only until Foldwright quits.");
    if (const std::optional<QString> folder = ProjectsFolder::settingProblem()) sentences << *folder;
    if (sentences.isEmpty()) return std::nullopt;
    return sentences.join(u' ');
}

} // namespace

class RefreshCycle::Run {
public:
    /// `stamp`: whether the end sets `lastChecked` (not for the quick refresh's status pass).
    Run(RefreshCycle &cycle, bool stamp) : cycle_(cycle), scope_(cycle.store_.scope()), stamp_(stamp) {
        cycle_.store_.set(&StoreFields::refreshing, true);
    }
    ~Run() { cycle_.finishRefresh(stamp_ && !stale()); }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    /// The owner, the projects folder and their generation as the run began.
    const ListScope &scope() const { return scope_; }
    /// The owner or the projects folder changed since the run began.
    bool stale() const { return scope_.stale(); }

private:
    RefreshCycle &cycle_;
    const ListScope scope_;
    bool stamp_;
};

RefreshCycle::RefreshCycle(Store &store, FolderLocks &folderLocks, RemoteRepos &remote, GitProbes &probes,
                           RefreshPartners partners, QObject *parent)
    : QObject(parent), store_(store), folderLocks_(folderLocks), remote_(remote), probes_(probes), partners_(partners) {
    // The settings file's trouble shows at once; the next refreshes keep it in their notice.
    connect(&Defaults::shared(), &Defaults::File::troubleChanged, this,
            [this] { store_.set(&StoreFields::notice, noticeWith(noticeBase_)); });
    // Trouble found while the store read its settings is told before any refresh.
    if (const std::optional<QString> note = noticeWith(std::nullopt)) store_.set(&StoreFields::notice, note);
}

std::optional<QString> RefreshCycle::noticeWith(std::optional<QString> base) const {
    QStringList parts;
    if (base) parts << *base;
    for (const std::optional<QString> &extra :
         {namesNote_, renamedNote_, folderProblem_, hearingProblem_, settingsNote()})
        if (extra) parts << *extra;
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(u' ');
}

void RefreshCycle::forgetOwner() {
    remote_.byName.clear();
    remote_.archived.clear();
    remote_.claude.reset();
    remote_.renamed.clear();
    namesLeftOut_.clear();
    namesNote_.reset();
    renamedNote_.reset();
    manifest_.reset();
}

void RefreshCycle::forgetFolder() {
    folderProblem_.reset();
    namesNote_.reset();
    renamedNote_.reset();
    noticeBase_.reset();
    store_.set(&StoreFields::notice, noticeWith(std::nullopt));
}

void RefreshCycle::startTimer() {
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(Timings::current().refreshInterval);
    connect(timer_.get(), &QTimer::timeout, this, [this] { refresh(true); });
    timer_->start();
}

void RefreshCycle::setLastNetworkCheck(std::optional<QDateTime> when) { lastNetworkCheck_ = std::move(when); }

void RefreshCycle::finishRefresh(bool stamp) {
    store_.set(&StoreFields::refreshing, false);
    if (stamp) store_.set(&StoreFields::lastChecked, QDateTime::currentDateTime());
    if (pendingRefresh_) {
        const bool fetch = *pendingRefresh_;
        pendingRefresh_.reset();
        requestRefresh(fetch);
    }
}

void RefreshCycle::requestRefresh(bool fetch) {
    FOLDWRIGHT_ASSERT(QThread::currentThread() == thread());
    if (store_.fields().refreshing) {
        pendingRefresh_ = pendingRefresh_.value_or(false) || fetch;
        return;
    }
    QTimer::singleShot(0, this, [this, fetch] { startOrQueueRefresh(fetch); });
}

void RefreshCycle::startOrQueueRefresh(bool fetch) {
    // Something may have started in the meantime (a quick refresh when the window opened).
    if (store_.fields().refreshing) {
        pendingRefresh_ = pendingRefresh_.value_or(false) || fetch;
        return;
    }
    refresh(fetch); // runs on by itself; its end clears `refreshing`
}

QCoro::Task<> RefreshCycle::refresh(bool fetch) {
    if (store_.fields().refreshing || store_.fields().demo) co_return;
    Run run(*this, true);
    lastScan_.reset();

    // The two checks are asked side by side; their answers are taken in order.
    QCoro::Task<Tools::GitCheck> gitCheck = probes_.checkGit();
    QCoro::Task<bool> tokenCheck = GitHub::hasToken();
    const Tools::GitCheck git = co_await gitCheck;
    if (run.stale()) co_return;
    store_.set(&StoreFields::gitMissing, !git.usable());
    store_.set(&StoreFields::oldGit, git.tooOld() ? std::optional<QString>(git.version->text()) : std::nullopt);
    if (git.usable()) store_.set(&StoreFields::noGitInstaller, false);

    const bool token = co_await tokenCheck;
    if (run.stale()) co_return;
    if (!token) {
        // Without a token, say why when gh itself is the reason (missing, or too old to give one).
        std::optional<QString> problem = co_await GitHub::toolProblem();
        if (run.stale()) co_return;
        store_.set(&StoreFields::ghProblem, std::move(problem));
        store_.set(&StoreFields::auth, Store::Auth::signedOut());
        store_.setProjects(std::vector<Project>());
        store_.setClaudeSettings(std::nullopt);
        co_return;
    }

    store_.set(&StoreFields::ghProblem, std::nullopt);

    if (!store_.user()) {
        std::optional<GitHubUser> me = co_await GitHub::user();
        if (run.stale()) co_return;
        store_.setUser(std::move(me));
    }
    const std::optional<GitHubUser> &user = store_.user();
    store_.set(&StoreFields::auth, Store::Auth::signedIn(user ? user->login : QString("GitHub")));

    const ListScope &scope = run.scope();
    if (scope.owner.isEmpty()) {
        std::vector<GitHub::Account> choices = co_await GitHub::accounts(user);
        if (run.stale()) co_return;
        store_.set(&StoreFields::accounts, std::move(choices));
        store_.set(&StoreFields::needsOwner, true);
        store_.setProjects(std::vector<Project>());
        store_.setClaudeSettings(std::nullopt);
        store_.set(&StoreFields::looseFolders, std::vector<LooseFolder>());
        co_return;
    }
    store_.set(&StoreFields::needsOwner, false);
    if (store_.fields().gitMissing) co_return;

    std::optional<std::vector<RemoteRepo>> list = co_await GitHub::repos(scope.owner);
    if (run.stale()) co_return;
    const bool listCameBack = list.has_value();
    if (listCameBack) {
        remote_.byName = GitHub::activeByName(*list);
        namesLeftOut_ = leftOutNames(*list, remote_.byName);
        remote_.archived = GitHub::archivedNames(*list);
        lastNetworkCheck_ = QDateTime::currentDateTime();

        std::optional<GitHub::ManifestFile> read = co_await GitHub::readManifest(scope.owner);
        if (run.stale()) co_return;
        if (read) manifest_ = std::move(read);

        if (partners_.claude) {
            std::optional<RemoteRepo> settingsRepo = co_await partners_.claude->findClaudeRemote(remote_.byName);
            if (run.stale()) co_return;
            remote_.claude = std::move(settingsRepo);
        } else {
            remote_.claude.reset();
        }
    }

    // Only now, after GitHub's list: a folder moved while the list was read is found where it is.
    // The scan gets the run's owner and folder; a change of either drops this refresh, scan and all.
    QFuture<Scanner::Findings> scanning = QtConcurrent::run(&scanProjects, scope.folder, scope.owner);
    const Scanner::Findings findings = co_await scanning;
    if (run.stale()) co_return;
    folderProblem_ = folderProblem(scope.folder, findings);
    const std::map<QString, QString> &scanned = findings.found;
    lastScan_ = scanned;

    if (listCameBack) {
        // Clones GitHub's list lacks: renamed on GitHub, or removed. Only GitHub can tell which.
        std::vector<QString> unlisted;
        for (const auto &[key, path] : scanned)
            if (!remote_.byName.count(key) && !remote_.archived.count(key)) unlisted.push_back(key);
        std::set<QString> listed;
        for (const auto &[key, repo] : remote_.byName)
            listed.insert(key);
        std::map<QString, QString> renamed =
            co_await renamedClones(std::move(unlisted), std::move(listed), scope.owner);
        if (run.stale()) co_return;
        remote_.renamed = std::move(renamed);
    }

    co_await recordNewLocations(scope, scanned);
    if (run.stale()) co_return;

    QStringList notes;
    if (partners_.claude) {
        notes = co_await partners_.claude->linkClaude();
        if (run.stale()) co_return;
    }
    rebuild(scope, scanned, findings.unreadable);
    namesNote_ = sameNamesNote(store_.projects(), namesLeftOut_, findings.spellingClashes);

    co_await checkStatuses(scope, fetch && listCameBack);
    if (run.stale()) co_return;

    noticeBase_ = listCameBack ? std::nullopt : std::optional<QString>(offlineNotice);
    if (!notes.isEmpty()) noticeBase_ = notes.join(u' ');
    hearingProblem_ = partners_.hearing ? partners_.hearing->hearClaude() : std::nullopt;
    store_.set(&StoreFields::notice, noticeWith(noticeBase_));

    if (partners_.hearing) partners_.hearing->replayWaitingTurns();

    if (listCameBack) {
        if (listsLooseFolders_ && partners_.looseFolders) {
            QTimer::singleShot(0, this, [this, scope, scanned] {
                if (!scope.stale()) partners_.looseFolders->refreshLooseFolders(scope, scanned);
            });
        }
        if (partners_.claude) {
            co_await partners_.claude->autoSyncClaudeSettings();
            if (run.stale()) co_return;
        }
    }

    if (partners_.updates) co_await partners_.updates->checkForUpdates(false);
}

QCoro::Task<> RefreshCycle::quickRefresh() {
    if (store_.fields().refreshing || store_.fields().demo || store_.fields().auth.is<Store::Auth::SignedOut>())
        co_return;
    const bool recent =
        lastNetworkCheck_ && lastNetworkCheck_->secsTo(QDateTime::currentDateTime()) < quickWindowSeconds;
    if (recent) {
        Run run(*this, false);
        co_await checkStatuses(run.scope(), false);
        co_return;
    }
    co_await refresh(true);
}

QCoro::Task<> RefreshCycle::recordNewLocations(ListScope scope, std::map<QString, QString> locations) {
    if (!manifest_) co_return;
    std::map<QString, QString> fresh;
    for (const auto &[key, path] : locations)
        if (remote_.byName.count(key) && !manifest_->manifest.projects.count(key)) fresh.emplace(key, path);
    if (fresh.empty()) co_return;

    GitHub::ManifestFile copy = *manifest_;
    QStringList keys;
    for (const auto &[key, path] : fresh) {
        copy.manifest.projects[key] = path;
        keys << key; // std::map keeps them in code-point order
    }
    const QString message = QString("Add ") + keys.join(QString(", ")) + QString(" (from ") + store_.macName() + u')';

    const bool stored = co_await GitHub::writeManifest(scope.owner, copy, message);
    // Another owner by now: this owner's manifest must not become the new one's.
    if (!stored || scope.stale()) co_return; // offered again by the next refresh
    std::optional<GitHub::ManifestFile> reread = co_await GitHub::readManifest(scope.owner);
    if (scope.stale()) co_return;
    manifest_ = reread ? *reread : copy;
}
