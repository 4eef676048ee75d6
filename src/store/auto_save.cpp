// Which projects a turn touched, the tick that waits until Claude Code has been quiet in them, and
// the save of one project (commit, push, check again).

#include "store/auto_save.h"

#include "claude/hook_installer.h"
#include "platform/byte_text.h"
#include "platform/claude_turn.h"
#include "platform/defaults.h"
#include "platform/projects_folder.h"
#include "platform/standard_path.h"
#include "platform/timings.h"
#include "store/store.h"
#include "tools/git.h"
#include "tools/git_actions.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

const QString quietKey = QStringLiteral("autoSaveQuietSeconds");
const QString maxWaitKey = QStringLiteral("autoSaveMaxWaitSeconds");
const QString autoSavingText = QStringLiteral("Auto-saving…");
const QString titleSeparator = QStringLiteral(", ");

/// The turn's folders that can be trusted to name a place: absolute ones. The hook can send an
/// empty or relative folder, and read against the app's own working folder it could match any
/// project (or all of them).
QStringList absoluteFolders(const QStringList &dirs) {
    QStringList absolute;
    for (const QString &dir : dirs)
        if (dir.startsWith(u'/')) absolute << dir;
    return absolute;
}

/// The folder's standard form as text; symbolic links stay as they are.
QString standardized(const std::filesystem::path &folder) { return ByteText::fromPath(standardPath(folder)); }

/// The project folder is the turn's folder, lies inside it, or holds it.
bool sameTree(const QString &project, const QString &turn) {
    const QString slash = QStringLiteral("/");
    return turn == project || project.startsWith(turn + slash) || turn.startsWith(project + slash);
}

/// The clock time of `at` in the short style of the person's locale, without the date.
QString shortTime(AutoSaveQueue::Time at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).time(), QLocale::ShortFormat);
}

} // namespace

AutoSave::AutoSave(Store &store, FolderLocks &folderLocks, Clock &clock, std::function<void(bool)> matchHook)
    : store_(store), folderLocks_(folderLocks), clock_(clock),
      matchHook_(matchHook ? std::move(matchHook) : std::function<void(bool)>(&HookInstaller::set)),
      autoSaveQueue_(Defaults::number(quietKey).value_or(180), Defaults::number(maxWaitKey).value_or(900)) {}

void AutoSave::startUp() {
    listenForClaude();
    matchHook_(store_.autoSave());
}

void AutoSave::setAutoSave(bool on) {
    const bool changed = on != store_.autoSave();
    store_.setAutoSave(on);
    if (changed) matchHook_(on);
}

void AutoSave::listenForClaude() {
    store_.assertMainThread();
    if (!claudeListener_) {
        claudeListener_ = std::make_unique<ClaudeTurnListener>();
        connect(claudeListener_.get(), &ClaudeTurnListener::turnFinished, this, [this](const QStringList &dirs) {
            // On a later turn of the main loop, as a notification would arrive.
            QTimer::singleShot(0, this, [this, dirs] { claudeFinishedTurn(dirs); });
        });
    }
    // Refused, it says why through `hearClaude`.
    if (!claudeListener_->isListening()) (void)claudeListener_->listen();
}

std::optional<QString> AutoSave::hearClaude() {
    store_.assertMainThread();
    if (!claudeListener_ || !store_.autoSave()) return std::nullopt;
    listenForClaude();
    const std::optional<ClaudeTurnListener::Refusal> refusal = claudeListener_->refusal();
    if (!refusal) return std::nullopt;
    const std::filesystem::path socket = ClaudeTurn::socketPath();
    const QString lead = QStringLiteral("Auto-save can't hear Claude Code: ");
    switch (*refusal) {
    case ClaudeTurnListener::Refusal::inTheWay:
        return lead + QStringLiteral("something else is at ") + ProjectsFolder::display(socket) +
               QStringLiteral(", where Foldwright listens for it. Remove it, and Foldwright listens again at its "
                              "next check.");
    case ClaudeTurnListener::Refusal::folderNotPrivate:
        return lead + QStringLiteral("the folder ") + ProjectsFolder::display(socket.parent_path()) +
               QStringLiteral(" is not a private folder of yours, so Foldwright does not listen there.");
    case ClaudeTurnListener::Refusal::taken:
        return lead + QStringLiteral("another copy of Foldwright is listening for it.");
    case ClaudeTurnListener::Refusal::failed:
        return lead + QStringLiteral("Foldwright couldn't listen at ") + ProjectsFolder::display(socket) + u'.';
    }
    return std::nullopt;
}

void AutoSave::claudeFinishedTurn(const QStringList &dirs) {
    store_.assertMainThread();
    if (!store_.autoSave()) return;
    const QStringList turns = absoluteFolders(dirs);
    if (turns.isEmpty()) return;
    // No list built yet: once one is, it holds at least the Claude-settings row.
    if (store_.projects().empty() && !store_.claudeSettings()) {
        waitingDirs_ += turns;
        return;
    }

    QStringList folders;
    for (const QString &turn : turns)
        folders << standardized(ByteText::toPath(turn));
    const AutoSaveQueue::Time now = clock_.now();

    for (const Project &project : store_.projects()) {
        if (!project.isLocal || project.state.is<RepoState::NotOnMac>()) continue;
        const std::optional<std::filesystem::path> dir = store_.folderOf(project);
        if (!dir) continue;
        const QString folder = standardized(*dir);
        if (std::any_of(folders.begin(), folders.end(), [&](const QString &turn) { return sameTree(folder, turn); }))
            autoSaveQueue_.note(project.key, now);
    }

    startAutoSaveTick();
}

void AutoSave::startAutoSaveTick() {
    if (autoSaveQueue_.isEmpty() || autoSaveTimer_) return;
    autoSaveTimer_ = std::make_unique<QTimer>(this);
    autoSaveTimer_->setInterval(Timings::current().autoSaveTick);
    connect(autoSaveTimer_.get(), &QTimer::timeout, this, [this] { runDueAutoSaves(); });
    autoSaveTimer_->start();
}

void AutoSave::noteAgain(const QString &key) {
    // Its first turn stays, so the longest wait still counts from it. Runs overlap: another one
    // may have ended the tick meanwhile, and a noted project must not wait for a new turn.
    autoSaveQueue_.note(key, clock_.now());
    startAutoSaveTick();
}

void AutoSave::replayWaitingTurns() {
    store_.assertMainThread();
    if (waitingDirs_.isEmpty()) return;
    const QStringList dirs = std::exchange(waitingDirs_, QStringList());
    claudeFinishedTurn(dirs);
}

QCoro::Task<> AutoSave::runDueAutoSaves() {
    const QStringList due = autoSaveQueue_.takeDue(clock_.now());
    for (const QString &key : due)
        co_await autoSaveProject(key);
    if (!autoSaveQueue_.isEmpty() || !autoSaveTimer_) co_return;
    // This run may have begun in the timer's own signal: the timer goes once that is over.
    autoSaveTimer_->stop();
    autoSaveTimer_.release()->deleteLater();
}

QCoro::Task<> AutoSave::autoSaveProject(QString key) {
    if (!store_.autoSave()) co_return; // already taken from the queue, so dropped
    const std::optional<Project> project = findProject(store_.projects(), key);
    if (!project || !project->isLocal || project->missingOnGitHub) co_return;
    if (project->state.is<RepoState::Working>()) {
        noteAgain(key);
        co_return;
    }
    const std::optional<std::filesystem::path> counted = store_.folderOf(*project);
    if (!counted) co_return;
    const bool setUpstream = project->state.is<RepoState::NoUpstream>();

    const int changed = co_await Git::changedFiles(*counted);
    if (changed < 1) co_return;

    // The person may have pressed a button, turned auto-save off or chosen another projects
    // folder while git counted.
    const std::optional<Project> current = findProject(store_.projects(), key);
    if (!store_.autoSave() || !current || !current->isLocal) co_return;
    if (current->state.is<RepoState::Working>()) {
        noteAgain(key);
        co_return;
    }
    const std::optional<std::filesystem::path> folder = store_.folderOf(*current);
    if (!folder || *folder != *counted) co_return;

    // As with the project actions: once another owner or projects folder is chosen, the save
    // goes on (the person's work is saved where it was) but its result changes no row.
    const Generation generation = store_.currentGeneration();
    store_.setState(RepoState::working(autoSavingText), key);
    const QString message = QString("Auto-saved from ") + store_.macName() + QString(" after working with Claude");
    const std::optional<Git::Identity> author = store_.identity();
    // Held until the closing status check has run, as a project action holds it.
    FolderLocks::Guard turn = co_await folderLocks_.acquire(*folder);

    const Outcome committed = co_await Git::commitAll(*folder, message, author);
    if (generation.stale()) co_return;
    if (committed.waitsForPerson()) {
        // Skipped, not failed: the row shows what waits for the person, and the project is not
        // noted again, so only the next Claude Code turn there tries once more.
        store_.setState(RepoState::checking(), key);
        const LocalStatus waiting = co_await Git::status(*folder, false, current->defaultBranch);
        if (generation.stale()) co_return;
        store_.apply(waiting, key);
        co_return;
    }
    if (!committed.succeeded()) {
        store_.setState(RepoState::checking(), key);
        store_.setState(RepoState::failed(committed.text()), key);
        co_return;
    }
    const Outcome pushed = co_await Git::push(*folder, setUpstream);
    if (generation.stale()) co_return;
    // GitHub being ahead is no failure here, nor a branch GitHub cannot take as it is: the
    // check below shows them better.
    if (!pushed.succeeded() && pushed.failureKind() != Outcome::Kind::newerOnGitHub && !pushed.waitsForPerson()) {
        store_.setState(RepoState::checking(), key);
        store_.setState(RepoState::failed(pushed.text()), key);
        co_return;
    }

    store_.setState(RepoState::checking(), key);
    const LocalStatus status = co_await Git::status(*folder, true, current->defaultBranch);
    if (generation.stale()) co_return;
    store_.apply(status, key);
    turn.release();

    const std::optional<Project> saved = findProject(store_.projects(), key);
    const QString title = saved ? saved->title() : current->title();
    store_.set(&StoreFields::lastAutoSave, title + titleSeparator + shortTime(clock_.now()));
}
