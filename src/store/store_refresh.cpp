// The refresh cycle: from the sign-in check to the last status, with its early stops and its
// offline road, and the quick refresh of an opening window.
//
// Every step that waits can see the person choose another owner or projects folder meanwhile.
// The store's generation tells: a refresh that finds it changed after a wait stops at once and
// keeps nothing it learnt, and the refresh that the choice asked for runs right after it.

#include "store/store.h"

#include "platform/error_text.h"
#include "platform/projects_folder.h"
#include "store/scanner.h"
#include "tools/github.h"
#include "tools/github_manifest.h"

#include <QCoroFuture>
#include <QTimer>
#include <QtConcurrent>

#include <cerrno>

namespace {

const QString offlineNotice = QStringLiteral("Can't reach GitHub right now. Showing what's on this Mac.");
/// Fewer seconds than this since GitHub last answered: opening the window only re-checks.
constexpr qint64 quickWindowSeconds = 300;

/// The folder scan, off the main thread.
Scanner::Findings scanProjects(std::filesystem::path folder) { return Scanner::scanFolder(folder, 4); }

/// Why the list cannot say which projects are here, naming the folder; none when it could look.
std::optional<QString> folderProblem(const std::filesystem::path &folder, const Scanner::Findings &findings) {
    if (!findings.rootError) return std::nullopt;
    const int error = *findings.rootError;
    const QString why = error == ENOTDIR ? QStringLiteral("it is not a folder") : ErrorText::plain(error);
    return QStringLiteral("Foldwright can't look inside your projects folder ") + ProjectsFolder::display(folder) +
           QStringLiteral(" (") + why + QStringLiteral("), so it can't tell which projects are on this Mac.");
}

} // namespace

class Store::RefreshRun {
public:
    /// `stamp`: whether the end sets `lastChecked` (not for the quick refresh's status pass).
    RefreshRun(Store &store, bool stamp) : store_(store), generation_(store.generation_), stamp_(stamp) {
        store_.setRefreshing(true);
    }
    ~RefreshRun() { store_.finishRefresh(stamp_ && store_.generation_ == generation_); }
    RefreshRun(const RefreshRun &) = delete;
    RefreshRun &operator=(const RefreshRun &) = delete;

    /// The owner or the projects folder changed since the run began.
    bool stale() const { return store_.generation_ != generation_; }

private:
    Store &store_;
    std::uint64_t generation_;
    bool stamp_;
};

void Store::setUser(std::optional<GitHubUser> user) { user_ = std::move(user); }

void Store::setLastNetworkCheck(std::optional<QDateTime> when) { lastNetworkCheck_ = std::move(when); }

void Store::finishRefresh(bool stamp) {
    setRefreshing(false);
    if (stamp) setLastChecked(QDateTime::currentDateTime());
    if (pendingRefresh_) {
        const bool fetch = *pendingRefresh_;
        pendingRefresh_.reset();
        requestRefresh(fetch);
    }
}

void Store::requestRefresh(bool fetch) {
    assertMainThread();
    if (refreshing_) {
        pendingRefresh_ = pendingRefresh_.value_or(false) || fetch;
        return;
    }
    QTimer::singleShot(0, this, [this, fetch] { startOrQueueRefresh(fetch); });
}

void Store::startOrQueueRefresh(bool fetch) {
    // Something may have started in the meantime (a quick refresh when the window opened).
    if (refreshing_) {
        pendingRefresh_ = pendingRefresh_.value_or(false) || fetch;
        return;
    }
    refresh(fetch); // runs on by itself; its end clears `refreshing`
}

QCoro::Task<> Store::refresh(bool fetch) {
    if (refreshing_ || isDemo) co_return;
    RefreshRun run(*this, true);

    // The scan needs nothing from git or GitHub, so with an owner chosen it runs off the main
    // thread from the start. It reads the owner and the projects folder now; a change of either
    // drops this refresh, scan and all.
    std::optional<QFuture<Scanner::Findings>> scanning;
    const std::filesystem::path folder = ProjectsFolder::path();
    if (!GitHub::org().isEmpty()) scanning = QtConcurrent::run(&scanProjects, folder);

    // The two checks are asked side by side; their answers are taken in order.
    QCoro::Task<bool> gitCheck = probes.gitInstalled();
    QCoro::Task<bool> tokenCheck = GitHub::hasToken();
    const bool installed = co_await gitCheck;
    if (run.stale()) co_return;
    setGitMissing(!installed);

    const bool token = co_await tokenCheck;
    if (run.stale()) co_return;
    if (!token) {
        setAuth(Auth::signedOut());
        setProjects(std::vector<Project>());
        setClaudeSettings(std::nullopt);
        co_return;
    }

    if (!user_) {
        std::optional<GitHubUser> me = co_await GitHub::user();
        if (run.stale()) co_return;
        user_ = std::move(me);
    }
    setAuth(Auth::signedIn(user_ ? user_->login : QString("GitHub")));

    if (GitHub::org().isEmpty()) {
        std::vector<GitHub::Account> choices = co_await GitHub::accounts(user_);
        if (run.stale()) co_return;
        setAccounts(std::move(choices));
        setNeedsOwner(true);
        setProjects(std::vector<Project>());
        setClaudeSettings(std::nullopt);
        setLooseFolders(std::vector<LooseFolder>());
        co_return;
    }
    setNeedsOwner(false);
    if (gitMissing_) co_return;
    if (!scanning) scanning = QtConcurrent::run(&scanProjects, folder);

    std::optional<std::vector<RemoteRepo>> list = co_await GitHub::repos();
    if (run.stale()) co_return;
    const bool listCameBack = list.has_value();
    if (listCameBack) {
        std::map<QString, RemoteRepo> repos;
        for (const RemoteRepo &repo : *list)
            if (!repo.isArchived) repos.emplace(repo.name.toLower(), repo); // the first of a key wins
        remote = std::move(repos);
        lastNetworkCheck_ = QDateTime::currentDateTime();

        std::optional<GitHub::ManifestFile> read = co_await GitHub::readManifest();
        if (run.stale()) co_return;
        if (read) manifest = std::move(read);

        std::optional<RemoteRepo> settingsRepo;
        if (hooks.findClaudeRemote) {
            settingsRepo = co_await hooks.findClaudeRemote(remote);
            if (run.stale()) co_return;
        }
        claudeRemote = std::move(settingsRepo);
    }

    const Scanner::Findings findings = co_await *scanning;
    if (run.stale()) co_return;
    folderProblem_ = folderProblem(folder, findings);
    const std::map<QString, QString> &scanned = findings.found;

    co_await recordNewLocations(scanned);
    if (run.stale()) co_return;

    QStringList notes;
    if (hooks.linkClaude) {
        notes = co_await hooks.linkClaude(*this);
        if (run.stale()) co_return;
    }
    rebuild(scanned, findings.unreadable);

    co_await checkStatuses(fetch && listCameBack);
    if (run.stale()) co_return;

    noticeBase_ = listCameBack ? std::nullopt : std::optional<QString>(offlineNotice);
    if (!notes.isEmpty()) noticeBase_ = notes.join(u' ');
    setNotice(noticeWith(noticeBase_));

    if (hooks.replayWaitingTurns) hooks.replayWaitingTurns(*this);

    if (listCameBack) {
        if (hooks.refreshLooseFolders) {
            const std::uint64_t generation = generation_;
            QTimer::singleShot(0, this, [this, generation, scanned] {
                if (generation_ == generation) hooks.refreshLooseFolders(*this, scanned);
            });
        }
        if (hooks.autoSyncClaudeSettings) {
            co_await hooks.autoSyncClaudeSettings(*this);
            if (run.stale()) co_return;
        }
    }

    if (hooks.checkForUpdates) co_await hooks.checkForUpdates(*this, false);
}

QCoro::Task<> Store::quickRefresh() {
    if (refreshing_ || isDemo || auth_.is<Auth::SignedOut>()) co_return;
    const bool recent =
        lastNetworkCheck_ && lastNetworkCheck_->secsTo(QDateTime::currentDateTime()) < quickWindowSeconds;
    if (recent) {
        RefreshRun run(*this, false);
        co_await checkStatuses(false);
        co_return;
    }
    co_await refresh(true);
}
