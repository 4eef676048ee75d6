#include "store/claude_settings.h"

#include "claude/claude_config.h"
#include "store/store.h"
#include "tools/git.h"
#include "tools/github.h"

namespace fs = std::filesystem;

namespace {

constexpr double publishTimeout = 300;

const QString settingUp = QStringLiteral("Setting up Claude settings…");
const QString syncing = QStringLiteral("Syncing Claude settings…");
const QString description =
    QStringLiteral("Claude Code settings, skills and memory shared across computers (synced by Foldwright)");
const QString noOwner = QStringLiteral("Choose a GitHub account first.");
const QStringList originQuery{QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")};

/// Creates the owner's private settings repository from the committed clone and pushes it; the
/// new repository becomes the clone's "origin".
QCoro::Task<Outcome> publishSettings(QString owner, fs::path clone) {
    if (!GitHub::isValidLogin(owner)) co_return Outcome::failure(noOwner);
    const ShellResult created = co_await GitHub::createRepository(owner, QString::fromLatin1(ClaudeConfig::repoName),
                                                                  description, clone, publishTimeout);
    if (created.ok()) co_return Outcome::success();
    co_return GitHub::failureOf(created);
}

/// Where the clone's GitHub is; none without "origin": a first computer's clone whose publishing
/// never finished.
QCoro::Task<std::optional<QString>> originOf(fs::path clone) {
    const ShellResult origin = co_await Git::query(originQuery, clone, 20);
    if (!origin.ok()) co_return std::nullopt;
    co_return origin.out.trimmed();
}

void showNotes(Store &store, const QStringList &notes) {
    if (!notes.isEmpty()) store.set(&StoreFields::notice, notes.join(u' '));
}

void fail(Store &store, const QString &text) {
    store.setState(RepoState::checking(), Store::claudeKey);
    store.setState(RepoState::failed(text), Store::claudeKey);
}

} // namespace

ClaudeSettings::ClaudeSettings(Store &store, FolderLocks &folderLocks, RemoteRepos &remote)
    : store_(store), folderLocks_(folderLocks), remote_(remote) {}

ClaudeSettingsRow ClaudeSettings::rebuiltRow(const std::optional<ClaudeSettingsRow> &old,
                                             const std::optional<RemoteRepo> &remote, const QString &owner) {
    const ClaudeConfig claude = ClaudeConfig::shared();
    const QString name = QString::fromLatin1(ClaudeConfig::repoName);
    ClaudeSettingsRow row;
    row.repoName = remote ? remote->name : name;
    row.url = remote ? remote->url : GitHub::webAddress(owner, name);
    row.defaultBranch = remote ? remote->defaultBranch() : std::nullopt;
    row.clone = claude.repoDir();
    row.branch = old ? old->branch : std::nullopt;
    if (old && old->state.is<RepoState::Working>())
        row.state = old->state; // a set-up under way owns the row
    else if (!claude.isSetUp())
        row.state = RepoState::notOnMac();
    else if (old && !old->state.is<RepoState::NotOnMac>())
        row.state = old->state;
    else
        row.state = RepoState::checking();
    return row;
}

QCoro::Task<> ClaudeSettings::perform(StoreAction action) {
    Store &store = store_;
    FolderLocks &folderLocks = folderLocks_;
    RemoteRepos &remote = remote_;
    const std::optional<ClaudeSettingsRow> row = store.claudeSettings();
    if (!row || row->state.is<RepoState::Working>()) co_return;
    const QString key = Store::claudeKey;
    store.setState(RepoState::working(action == StoreAction::download ? settingUp : syncing), key);

    const std::optional<Git::Identity> author = store.identity();
    const QString computer = store.macName();
    const ClaudeConfig config = ClaudeConfig::shared();
    const fs::path clone = config.repoDir();
    // Held to the end: the clone changes under no status check and no refresh linking.
    FolderLocks::Guard turn = co_await folderLocks.acquire(clone);

    co_await config.settle();
    // A clone of GitHub's whose set-up was cut off is made again from there.
    const bool cutOff = config.hasClone() && !config.isSetUp();
    bool publishAgain = false;
    if (config.isSetUp() && !remote.claude) {
        const std::optional<QString> known = co_await originOf(clone);
        publishAgain = !known;
    }

    if (config.isSetUp() && !publishAgain) {
        const Outcome synced = co_await config.sync(computer, author, true);
        store.setState(RepoState::checking(), key);
        if (!synced.succeeded()) {
            store.setState(RepoState::failed(synced.text()), key);
            co_return;
        }
    } else if (cutOff || (remote.claude && !publishAgain)) {
        QString url = remote.claude ? remote.claude->url : QString();
        if (url.isEmpty()) {
            const std::optional<QString> origin = co_await originOf(clone);
            url = origin.value_or(QString());
        }
        // The set-up's own linking is the first on this computer: its notes say what was set
        // aside, so they are shown with those of the linking after it.
        QStringList notes;
        const Outcome joined = co_await config.setUpFromGitHub(url, &notes);
        const QStringList linked = co_await config.linkInBackground();
        notes += linked;
        showNotes(store, notes);
        store.setState(RepoState::checking(), key);
        if (!joined.succeeded()) {
            store.setState(RepoState::failed(joined.text()), key);
            co_return;
        }
    } else {
        const ListScope scope = store.scope();
        const ClaudeConfig::Publish publish = [owner = scope.owner](fs::path committed) {
            return publishSettings(owner, std::move(committed));
        };
        const Outcome made = co_await config.setUpFirstMac(computer, author, publish);
        if (!made.succeeded()) {
            const QStringList linked = co_await config.linkInBackground();
            showNotes(store, linked);
            if (made.failureKind() == Outcome::Kind::signInAgain) store.set(&StoreFields::signInAgain, true);
            fail(store, made.text());
            co_return;
        }
        std::optional<std::vector<RemoteRepo>> list = co_await GitHub::repos(scope.owner);
        // Another owner chosen meanwhile: this list is not theirs.
        if (list && !scope.stale()) {
            remote.byName = GitHub::activeByName(*list);
            remote.archived = GitHub::archivedNames(*list);
        }
        const QStringList linked = co_await config.linkInBackground();
        showNotes(store, linked);
        store.setState(RepoState::checking(), key);
    }

    // Where the clone is now: a set-up that replaced one cut off in the older place made it anew.
    const LocalStatus status = co_await Git::status(config.repoDir(), false);
    store.apply(status, key);
}

QCoro::Task<> ClaudeSettings::autoSyncClaudeSettings() {
    if (!store_.autoSyncClaude()) co_return;
    const std::optional<ClaudeSettingsRow> row = store_.claudeSettings();
    if (!row) co_return;
    if (ClaudeConfig::shared().isSetUp()) {
        if (row->state.needsAction()) co_await perform(StoreAction::sync);
        co_return;
    }
    // A first computer is never set up unasked: that would publish the person's settings. A
    // set-up that was cut off is made again like a new one.
    if (remote_.claude) co_await perform(StoreAction::download);
}

void ClaudeSettings::setAutoSync(bool on) { store_.setAutoSyncClaude(on); }

QCoro::Task<std::optional<RemoteRepo>> ClaudeSettings::findClaudeRemote(std::map<QString, RemoteRepo> remote) {
    std::optional<RemoteRepo> found = co_await ClaudeConfig::findRemote(std::move(remote));
    co_return found;
}

QCoro::Task<QStringList> ClaudeSettings::linkClaude() {
    const ClaudeConfig config = ClaudeConfig::shared();
    const fs::path clone = config.repoDir();
    if (folderLocks_.busy(clone)) co_return QStringList();
    // Held while the files move, so that an action begun meanwhile waits for the linking.
    FolderLocks::Guard turn = co_await folderLocks_.acquire(clone);
    // A clone that was cut off is left alone: linking would move this computer's files into it.
    co_await config.settle();
    const QStringList notes = co_await config.linkInBackground();
    co_return notes;
}
