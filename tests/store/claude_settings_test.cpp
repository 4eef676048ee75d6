// The Claude-settings row against the fake `gh`, bare repositories standing in for GitHub and
// real ~/.claude folders: a first computer publishes, a second one joins, both stay in step.

#include "claude/claude_config.h"
#include "kit/claude_kit.h"
#include "kit/git_fixture.h"
#include "store/application.h"
#include "store/claude_settings.h"
#include "store/refresh_cycle.h"
#include "store/store.h"
#include "tools/git.h"
#include "tools/github_manifest.h"
#include "tools/github_owner.h"
#include "tools/tools.h"

#include <QCoroTask>
#include <QRegularExpression>

#include <csignal>
#include <functional>

using kit::git;
namespace fs = std::filesystem;

namespace {

const std::string description =
    "Claude Code settings, skills and memory shared across computers (synced by Foldwright)";
const RepoState settingUp = RepoState::working("Setting up Claude settings…");
const RepoState syncing = RepoState::working("Syncing Claude settings…");

ClaudeSettingsRow settingsRow(RepoState state) {
    ClaudeSettingsRow row;
    row.repoName = "foldwright-claude";
    row.url = "https://github.com/alice/foldwright-claude";
    row.clone = ClaudeConfig::shared().repoDir();
    row.state = std::move(state);
    return row;
}

RepoState rowState(const Store &store) {
    if (store.claudeSettings()) return store.claudeSettings()->state;
    return RepoState::notOnMac();
}

/// Every state the settings row went through, one entry per change.
void watchRow(Store &store, std::vector<RepoState> &log) {
    QObject::connect(&store, &Store::changed, &store, [&store, &log] {
        const RepoState now = rowState(store);
        if (log.empty() || log.back() != now) log.push_back(now);
    });
}

bool isLinkTo(const fs::path &link, const fs::path &target) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(link, ec)) && fs::read_symlink(link, ec) == target;
}

/// Waits for the folder's turn, then runs `work` while holding it.
QCoro::Task<> takeTurn(FolderLocks &locks, fs::path folder, std::function<void()> work) {
    FolderLocks::Guard turn = co_await locks.acquire(std::move(folder));
    work();
}

} // namespace

class ClaudeRow : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        installFakeGh();
        hub = fakeGitHub();
        hub.signIn("alice", 7, std::string("Alice"));
        GitHub::setOwner(QString("alice"));
        GitHub::forgetManifestRepo();
        fs::create_directories(home() / "Documents");
    }

    /// A store as a refresh leaves it: signed in, the settings row in place.
    void prepare(Store &store, RepoState state = RepoState::notOnMac()) {
        store.setUser(GitHubUser{"alice", 7, QString("Alice")});
        store.setClaudeSettings(settingsRow(std::move(state)));
    }

    fs::path clone() const { return home() / ".foldwright-claude"; }
    std::string lastMessage() const {
        return git(github() / "alice/foldwright-claude.git", {"log", "-1", "--format=%s", "main"});
    }

    /// The first computer's settings published through the row's button.
    void publishFromHere(Store &store) {
        kit::writeFile(home() / ".claude/CLAUDE.md", "first rules\n");
        prepare(store);
        QCoro::waitFor(ClaudeSettings(store, locks, remote).perform(StoreAction::download));
        ASSERT_EQ(rowState(store), RepoState::upToDate());
    }

    /// Makes `folder` the home folder from now on, as a second computer's.
    void moveHome(const fs::path &folder) {
        fs::create_directories(folder / "Documents");
        fs::create_directories(folder / ".local/bin");
        fs::create_symlink(FOLDWRIGHT_FAKE_GH, folder / ".local/bin/gh");
        setEnv("HOME", folder.string());
        setEnv(Tools::searchPathVariable, (folder / ".local/bin").string());
    }

    /// The turns taken on this computer's folders.
    FolderLocks locks;
    /// The owner's repositories as this computer last listed them.
    RemoteRepos remote;

    kit::FakeGitHub hub{fs::path(), fs::path()};
};

TEST_F(ClaudeRow, TheFirstComputerPublishesAPrivateRepositoryWithItsSettings) {
    // Given settings in ~/.claude and no settings repository anywhere, we expect the button to
    // create the private repository with the fixed description, push one commit and end up to date.
    kit::writeFile(home() / ".claude/CLAUDE.md", "my rules\n");
    kit::writeFile(home() / ".claude/settings.json", "{}\n");
    kit::GitHubRepoOptions archived;
    archived.archived = true;
    hub.addRepo("alice", "old-site", archived);
    Store store;
    prepare(store);
    std::vector<RepoState> seen;
    watchRow(store, seen);

    QCoro::waitFor(ClaudeSettings(store, locks, remote).perform(StoreAction::download));

    EXPECT_EQ(seen, (std::vector<RepoState>{settingUp, RepoState::checking(), RepoState::upToDate()}));
    ASSERT_TRUE(hub.hasRepo("alice", "foldwright-claude"));
    EXPECT_TRUE(hub.isPrivate("alice", "foldwright-claude"));
    EXPECT_EQ(hub.description("alice", "foldwright-claude"), description);
    std::vector<std::string> create;
    for (const kit::GhCall &call : hub.calls())
        if (call.args.size() > 1 && call.args[0] == "repo" && call.args[1] == "create") create = call.args;
    EXPECT_EQ(create,
              (std::vector<std::string>{"repo", "create", "alice/foldwright-claude", "--private", "--description",
                                        description, "--source", clone().string(), "--remote", "origin", "--push"}));
    EXPECT_EQ(hub.file("alice", "foldwright-claude", "CLAUDE.md"), "my rules\n");
    EXPECT_EQ(hub.file("alice", "foldwright-claude", "settings.json"), "{}\n");
    EXPECT_EQ(hub.commitCount("alice", "foldwright-claude"), 1);
    EXPECT_EQ(lastMessage(), "Claude settings from " + store.macName().toStdString());
    EXPECT_TRUE(isLinkTo(home() / ".claude/CLAUDE.md", clone() / "CLAUDE.md"));
    EXPECT_TRUE(remote.byName.count("foldwright-claude"));
    EXPECT_EQ(remote.byName.count("old-site"), 0u) << "the list read again leaves archived repositories out too";
    EXPECT_FALSE(remote.claude.has_value()) << "the next refresh finds it";
    EXPECT_FALSE(locks.busy(clone()));
}

TEST_F(ClaudeRow, ASecondComputerJoinsAtTheNextRefreshOnlyWithAutomaticSyncOn) {
    {
        Store first;
        publishFromHere(first);
    }
    const fs::path there = root() / "laptop";
    moveHome(there);
    kit::writeFile(there / ".claude/CLAUDE.md", "laptop's own rules\n");

    Store store;
    RemoteRepos listedThere;
    ClaudeSettings claude(store, locks, listedThere);
    RefreshCycle cycle(store, locks, listedThere, GitProbes::system(), {.claude = &claude});
    store.setAutoSyncClaude(false);
    QCoro::waitFor(cycle.refresh(true));
    ASSERT_TRUE(listedThere.claude.has_value());
    EXPECT_EQ(listedThere.claude->name, "foldwright-claude");
    EXPECT_EQ(rowState(store), RepoState::notOnMac()) << "automatic sync off: the row waits";
    EXPECT_FALSE(fs::exists(there / ".foldwright-claude"));

    store.setAutoSyncClaude(true);
    QCoro::waitFor(cycle.refresh(true));
    EXPECT_EQ(rowState(store), RepoState::upToDate());
    EXPECT_TRUE(isLinkTo(there / ".claude/CLAUDE.md", there / ".foldwright-claude/CLAUDE.md"));
    EXPECT_EQ(kit::readFile(there / ".claude/CLAUDE.md"), "first rules\n");
    bool keptAside = false;
    std::error_code ec;
    for (fs::directory_iterator it(there / ".claude/backups", ec), end; !ec && it != end; it.increment(ec))
        keptAside = keptAside || kit::readFile(it->path()) == "laptop's own rules\n";
    EXPECT_TRUE(keptAside);
    // The person is told where their own file went.
    ASSERT_TRUE(store.fields().notice.has_value());
    const QRegularExpression note("^This computer's old CLAUDE\\.md was saved to ~/\\.claude/backups/"
                                  "CLAUDE\\.md\\.before-claude-config-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.$");
    EXPECT_TRUE(note.match(*store.fields().notice).hasMatch()) << store.fields().notice->toStdString();
    EXPECT_FALSE(hub.hasRepo("alice", "claude-config"));
    EXPECT_EQ(hub.commitCount("alice", "foldwright-claude"), 1);
}

TEST_F(ClaudeRow, SyncSendsChangesFromHereAndTakesInGitHubsInOneAction) {
    Store store;
    publishFromHere(store);
    kit::writeFile(home() / ".claude/settings.json", "{\"here\": true}\n");
    commitOnGitHub("alice", "foldwright-claude", 1, "CLAUDE.md");
    store.setState(RepoState::both(1, 1, 0), Store::claudeKey);
    std::vector<RepoState> seen;
    watchRow(store, seen);

    QCoro::waitFor(ClaudeSettings(store, locks, remote).perform(StoreAction::sync));

    EXPECT_EQ(seen.front(), syncing);
    EXPECT_EQ(rowState(store), RepoState::upToDate());
    EXPECT_EQ(hub.file("alice", "foldwright-claude", "settings.json"), "{\"here\": true}\n");
    EXPECT_EQ(kit::readFile(home() / ".claude/CLAUDE.md"), hub.file("alice", "foldwright-claude", "CLAUDE.md"));
    EXPECT_EQ(lastMessage(), "Claude settings from " + store.macName().toStdString());
}

TEST_F(ClaudeRow, AFailedPublishShowsWhyAndTheNextPressPublishesTheKeptClone) {
    kit::writeFile(home() / ".claude/CLAUDE.md", "my rules\n");
    hub.failWhen({.args = {"repo", "create"}, .prefix = true, .exit = 1, .err = "HTTP 502: Server Error\n"});
    Store store;
    prepare(store);

    QCoro::waitFor(ClaudeSettings(store, locks, remote).perform(StoreAction::download));
    EXPECT_EQ(rowState(store), RepoState::failed("HTTP 502: Server Error"));
    EXPECT_FALSE(hub.hasRepo("alice", "foldwright-claude"));
    EXPECT_TRUE(ClaudeConfig::shared().isSetUp()) << "the committed clone stays";
    EXPECT_EQ(kit::readFile(home() / ".claude/CLAUDE.md"), "my rules\n");

    // A clone that never reached GitHub has no "origin": syncing could only fail, so the next
    // press publishes it.
    hub.clearFailures();
    QCoro::waitFor(ClaudeSettings(store, locks, remote).perform(StoreAction::sync));
    EXPECT_EQ(rowState(store), RepoState::upToDate());
    EXPECT_EQ(hub.file("alice", "foldwright-claude", "CLAUDE.md"), "my rules\n");
    EXPECT_EQ(hub.description("alice", "foldwright-claude"), description);
}

TEST_F(ClaudeRow, APublishThatHangsIsStoppedAndSaysSo) {
    // Given GitHub's tool that never ends creating the repository, we expect the row to say it
    // took too long and was stopped (not "Exit code 15"), once its time-out (run fifty times
    // faster here) has ended it.
    kit::writeFile(home() / ".claude/CLAUDE.md", "my rules\n");
    hub.failWhen({.args = {"repo", "create"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 3600});
    changeTimings([](Timings &timings) { timings.childTimeoutScale = 0.02; });
    Store store;
    prepare(store);

    QCoro::waitFor(ClaudeSettings(store, locks, remote).perform(StoreAction::download));
    EXPECT_EQ(rowState(store), RepoState::failed("The GitHub tool took too long and was stopped."));
}

TEST_F(ClaudeRow, AFailedCloneShowsGitsReason) {
    Store store;
    prepare(store);
    remote.claude = RemoteRepo{"foldwright-claude", false, "https://github.com/alice/foldwright-claude", {}};
    QCoro::waitFor(ClaudeSettings(store, locks, remote).perform(StoreAction::download));
    const RepoState state = rowState(store);
    ASSERT_TRUE(state.is<RepoState::Failed>());
    EXPECT_TRUE(state.as<RepoState::Failed>()->text.startsWith("fatal:"));
    EXPECT_FALSE(ClaudeConfig::shared().isSetUp());
    EXPECT_FALSE(hub.hasRepo("alice", "foldwright-claude")) << "joining never publishes";
}

// When automatic sync acts.

struct AutoCase {
    const char *name;
    bool autoSync;
    bool setUp;
    bool remoteKnown;
    std::optional<RepoState> row; // none: no settings row
    std::optional<StoreAction> expected;
};

class AutoSync : public ClaudeRow, public ::testing::WithParamInterface<AutoCase> {};

/// The words the row showed while an action worked on it, if any did: they say which action ran.
std::optional<RepoState> workingWords(const std::vector<RepoState> &seen) {
    for (const RepoState &state : seen)
        if (state.is<RepoState::Working>()) return state;
    return std::nullopt;
}

TEST_P(AutoSync, ActsOnlyWhenDue) {
    const AutoCase &c = GetParam();
    if (c.setUp) {
        fs::create_directories(clone() / ".git");
        ClaudeConfig::markSetUp(clone());
    }
    Store store;
    ClaudeSettings claude(store, locks, remote);
    store.setAutoSyncClaude(c.autoSync);
    if (c.remoteKnown)
        remote.claude = RemoteRepo{"foldwright-claude", false, "https://github.com/alice/foldwright-claude", {}};
    if (c.row) store.setClaudeSettings(settingsRow(*c.row));
    std::vector<RepoState> seen;
    watchRow(store, seen);

    QCoro::waitFor(claude.autoSyncClaudeSettings());

    std::optional<RepoState> expected;
    if (c.expected) expected = *c.expected == StoreAction::download ? settingUp : syncing;
    EXPECT_EQ(workingWords(seen), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoSync,
    ::testing::Values(AutoCase{"OffNeverActs", false, true, true, RepoState::unsaved(1, 0), std::nullopt},
                      AutoCase{"UnsavedClone", true, true, true, RepoState::unsaved(1, 0), StoreAction::sync},
                      AutoCase{"BehindClone", true, true, false, RepoState::behind(2), StoreAction::sync},
                      AutoCase{"NoUpstreamClone", true, true, false, RepoState::noUpstream(1), StoreAction::sync},
                      AutoCase{"UpToDateClone", true, true, true, RepoState::upToDate(), std::nullopt},
                      AutoCase{"FailedClone", true, true, true, RepoState::failed("No."), std::nullopt},
                      AutoCase{"JoinsAKnownRepository", true, false, true, RepoState::notOnMac(),
                               StoreAction::download},
                      AutoCase{"NeverPublishesAFirstComputer", true, false, false, RepoState::notOnMac(), std::nullopt},
                      AutoCase{"OffNeverJoins", false, false, true, RepoState::notOnMac(), std::nullopt},
                      AutoCase{"NoRow", true, true, true, std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClaudeRow, AWorkingRowIsLeftToItsAction) {
    Store store;
    ClaudeSettings claude(store, locks, remote);
    prepare(store, syncing);
    remote.claude = RemoteRepo{"foldwright-claude", false, "https://github.com/alice/foldwright-claude", {}};
    QCoro::waitFor(claude.perform(StoreAction::download));
    EXPECT_EQ(rowState(store), syncing);
    EXPECT_FALSE(ClaudeConfig::shared().isSetUp());
    EXPECT_TRUE(hub.calls().empty());
}

TEST_F(ClaudeRow, TheRefreshLinkingPassesOverACloneThatAnActionHolds) {
    // Given a Claude-settings action working in the clone, we expect the refresh's linking to
    // leave ~/.claude alone until the action has let go of the clone.
    fs::create_directories(clone() / ".git");
    ClaudeConfig::markSetUp(clone());
    kit::writeFile(home() / ".claude/CLAUDE.md", "my rules\n");
    Store store;
    ClaudeSettings claude(store, locks, remote);
    FolderLocks::Guard turn = QCoro::waitFor(locks.acquire(clone()));
    EXPECT_TRUE(QCoro::waitFor(claude.linkClaude()).isEmpty());
    EXPECT_FALSE(fs::is_symlink(home() / ".claude/CLAUDE.md"));

    turn.release();
    QCoro::waitFor(claude.linkClaude());
    EXPECT_TRUE(isLinkTo(home() / ".claude/CLAUDE.md", clone() / "CLAUDE.md"));
    EXPECT_EQ(kit::readFile(clone() / "CLAUDE.md"), "my rules\n");
}

TEST_F(ClaudeRow, TheRefreshLinkingHoldsTheCloneWhileItsFilesMove) {
    // Given a linking under way off the main thread, we expect an action that asks for the clone
    // meanwhile to get it only once the files are in place.
    fs::create_directories(clone() / ".git");
    ClaudeConfig::markSetUp(clone());
    kit::writeFile(home() / ".claude/CLAUDE.md", "my rules\n");
    Store store;
    ClaudeSettings claude(store, locks, remote);
    QCoro::Task<QStringList> linking = claude.linkClaude();
    bool linkedWhenTaken = false;
    QCoro::Task<> action = takeTurn(
        locks, clone(), [&] { linkedWhenTaken = isLinkTo(home() / ".claude/CLAUDE.md", clone() / "CLAUDE.md"); });

    QCoro::waitFor(std::move(linking));
    QCoro::waitFor(std::move(action));
    EXPECT_TRUE(linkedWhenTaken);
    EXPECT_FALSE(locks.busy(clone()));
}

TEST_F(ClaudeRow, AnApplicationsSyncAllReachesItsClaudeSettings) {
    // Given the application's store with the settings row set up and behind, we expect "Sync all"
    // to bring it up to date through the application's own Claude settings.
    Store store;
    publishFromHere(store);
    commitOnGitHub("alice", "foldwright-claude", 1, "CLAUDE.md");
    Application app;
    app.store().setUser(GitHubUser{"alice", 7, QString("Alice")});
    app.store().setClaudeSettings(settingsRow(RepoState::behind(1)));
    std::vector<RepoState> seen;
    watchRow(app.store(), seen);

    QCoro::waitFor(app.actions().syncAll());

    EXPECT_EQ(workingWords(seen), syncing);
    EXPECT_EQ(rowState(app.store()), RepoState::upToDate());
    EXPECT_EQ(kit::readFile(home() / ".claude/CLAUDE.md"), hub.file("alice", "foldwright-claude", "CLAUDE.md"));
}

// A set-up that an earlier version of the app let be cut off.

class CutOffByAnEarlierVersion : public ClaudeRow, public ::testing::WithParamInterface<kit::GitStep> {};

TEST_P(CutOffByAnEarlierVersion, IsMadeAgainAtTheNextRefreshesAndNothingOfThisComputerIsLost) {
    // Given a second computer whose clone was killed during its fetch or checkout and then taken
    // for set up (linked into and, without GitHub's commit, committed on its own), we expect the
    // next refreshes to set it up again from GitHub and send this computer's own skill there,
    // with its own CLAUDE.md kept in the backups folder and every memory of GitHub's linked.
    for (const std::string project : {"a", "b", "c"})
        kit::writeFile(kit::memoryNotes(home(), project), "memory of " + project + "\n");
    {
        Store first;
        publishFromHere(first);
    }
    const fs::path there = root() / "laptop";
    moveHome(there);
    kit::writeFile(there / ".claude/CLAUDE.md", "laptop's own rules\n");
    kit::writeFile(there / ".claude/skills/mine/SKILL.md", "only here\n");
    const fs::path cutOff = there / ".foldwright-claude";

    killGitAt(GetParam(), {}, "memory/Documents-b/**");
    const ShellResult killed =
        kit::runNow("/usr/bin/git", {"clone", "--quiet", "https://github.com/alice/foldwright-claude",
                                     QString::fromStdString(cutOff.string())});
    letGitRun();
    ASSERT_EQ(killed.status, SIGKILL) << killed.err.toStdString();
    ClaudeConfig::markSetUp(cutOff);
    ClaudeConfig::shared().link();
    fs::remove(Git::gitDirectory(cutOff) / "foldwright-set-up");
    if (GetParam() == kit::GitStep::fetch) {
        git(cutOff, {"add", "-A"});
        git(cutOff, {"commit", "--quiet", "-m", "Claude settings from Laptop"});
    }

    Store store;
    RemoteRepos listedThere;
    ClaudeSettings claude(store, locks, listedThere);
    RefreshCycle cycle(store, locks, listedThere, GitProbes::system(), {.claude = &claude});
    QCoro::waitFor(cycle.refresh(true));
    QCoro::waitFor(cycle.refresh(true));

    EXPECT_EQ(rowState(store), RepoState::upToDate());
    const fs::path clone = ClaudeConfig::shared().repoDir();
    EXPECT_EQ(clone, cutOff);
    EXPECT_EQ(git(clone, {"rev-parse", "HEAD~1"}),
              git(github() / "alice/foldwright-claude.git", {"rev-parse", "main~1"}))
        << "on top of GitHub's own commit";
    EXPECT_EQ(hub.file("alice", "foldwright-claude", "skills/mine/SKILL.md"), "only here\n");
    EXPECT_EQ(hub.file("alice", "foldwright-claude", "CLAUDE.md"), "first rules\n");
    EXPECT_EQ(hub.commitCount("alice", "foldwright-claude"), 2);
    for (const std::string project : {"a", "b", "c"})
        EXPECT_EQ(kit::readFile(kit::memoryNotes(there, project)), "memory of " + project + "\n") << project;
    EXPECT_TRUE(isLinkTo(there / ".claude/CLAUDE.md", clone / "CLAUDE.md"));
    bool keptAside = false;
    std::error_code ec;
    for (fs::directory_iterator it(there / ".claude/backups", ec), end; !ec && it != end; it.increment(ec))
        keptAside = keptAside || kit::readFile(it->path()) == "laptop's own rules\n";
    EXPECT_TRUE(keptAside);
    int setAside = 0;
    for (fs::directory_iterator it(there, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".foldwright-claude.cut-off-", 0) == 0) ++setAside;
    EXPECT_EQ(setAside, 1) << "the cut-off clone is kept beside the new one";
}

INSTANTIATE_TEST_SUITE_P(Steps, CutOffByAnEarlierVersion,
                         ::testing::Values(kit::GitStep::fetch, kit::GitStep::checkout),
                         [](const auto &info) { return kit::stepName(info.param); });
