// The refresh cycle against the fake GitHub tool and real clones of bare repositories.

#include "kit/git_fixture.h"
#include "kit/wait.h"
#include "platform/claude_turn.h"
#include "platform/defaults.h"
#include "platform/login_item.h"
#include "platform/projects_folder.h"
#include "store/application.h"
#include "store/claude_settings.h"
#include "store/list_choices.h"
#include "store/loose_folders.h"
#include "store/open_at_login.h"
#include "store/project_actions.h"
#include "store/refresh_cycle.h"
#include "store/scanner.h"
#include "store/status_report.h"
#include "store/store.h"
#include "store_kit.h"
#include "tools/git_sentences.h"
#include "tools/github.h"
#include "tools/github_manifest.h"
#include "tools/github_owner.h"

#include <QTest>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using storekit::keys;

namespace {

const QString offline = "Can't reach GitHub right now. Showing what's on this computer.";

/// This computer's git, except that `git --version` answers `check`.
class GitAs final : public GitProbes {
public:
    explicit GitAs(Tools::GitCheck check) : check_(std::move(check)) {}
    QCoro::Task<LocalStatus> status(fs::path folder, bool fetch, std::optional<QString> githubDefault) override {
        return GitProbes::system().status(std::move(folder), fetch, std::move(githubDefault));
    }
    QCoro::Task<Tools::GitCheck> checkGit() override { co_return check_; }

private:
    Tools::GitCheck check_;
};

/// True when the refresh ended by throwing.
QCoro::Task<bool> refreshThrows(RefreshCycle *cycle) {
    try {
        co_await cycle->refresh(false);
    } catch (const std::runtime_error &) {
        co_return true;
    }
    co_return false;
}

class Refresh : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        github = fakeGitHub();
        GitHub::forgetManifestRepo();
        installFakeGh();
        fs::create_directories(docs());
    }

    fs::path docs() const { return home() / "Documents"; }

    /// A repository of `owner` on GitHub with one commit.
    void onGitHub(const std::string &owner, const std::string &name, bool archived = false) {
        kit::GitHubRepoOptions options;
        options.files = {{"README.md", "# " + name + "\n"}};
        options.archived = archived;
        github.addRepo(owner, name, options);
    }
    /// The owner's manifest repository holding `json` as projects.json.
    void manifestOnGitHub(const std::string &owner, const std::string &json) {
        kit::GitHubRepoOptions options;
        options.files = {{"projects.json", json}};
        github.addRepo(owner, "foldwright-sync", options);
    }
    fs::path cloneHere(const std::string &owner, const std::string &name, const fs::path &where) {
        return cloneFromGitHub(owner, name, where);
    }

    int callsStartingWith(const std::vector<std::string> &head) const {
        int n = 0;
        for (const kit::GhCall &call : github.calls())
            if (call.args.size() >= head.size() && std::equal(head.begin(), head.end(), call.args.begin())) ++n;
        return n;
    }

    static const Project *find(const Store &store, const QString &key) {
        for (const Project &p : store.projects())
            if (p.key == key) return &p;
        return nullptr;
    }

    /// Spins the event loop until `store` has no refresh running and none waiting to start. A
    /// refresh asked for starts on a later turn of the main loop, and one asked for while another
    /// runs is asked for again when that one ends.
    static void settle(Store &store) {
        kit::runPosted();
        EXPECT_TRUE(kit::waitUntil([&] { return !store.fields().refreshing; }));
        kit::runPosted();
        EXPECT_TRUE(kit::waitUntil([&] { return !store.fields().refreshing; }));
    }

    kit::FakeGitHub github{{}, {}};
};

TEST_F(Refresh, SignedOutEmptiesTheListAndKeepsTheRest) {
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    store.set(&StoreFields::needsOwner, true);
    store.set(&StoreFields::accounts, {GitHub::Account{"ann", true}});
    store.set(&StoreFields::looseFolders, {LooseFolder{}});
    store.setProjects({Project{}});
    store.setClaudeSettings(ClaudeSettingsRow());

    QCoro::waitFor(cycle.refresh());

    EXPECT_EQ(store.fields().auth, Store::Auth::signedOut());
    EXPECT_TRUE(store.projects().empty());
    EXPECT_FALSE(store.claudeSettings().has_value());
    EXPECT_TRUE(store.fields().needsOwner);
    EXPECT_EQ(store.fields().accounts.size(), 1u);
    EXPECT_EQ(store.fields().looseFolders.size(), 1u);
    EXPECT_FALSE(store.fields().refreshing);
    EXPECT_TRUE(store.fields().lastChecked.has_value());
    EXPECT_FALSE(store.fields().gitMissing);
}

TEST_F(Refresh, SignedOutBecauseOfGhItselfSaysWhyInTheCardAndTheReport) {
    // Given gh 2.4 (Ubuntu 22.04's), which logs in but has no `auth token`, or no gh at all, we
    // expect the refresh to end signed out with the reason the sign-in card and `--status` give;
    // once a gh that serves is signed in, the reason goes.
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    github.signIn("alice");
    github.setVersion("2.4.0");
    QCoro::waitFor(cycle.refresh());
    const QString tooOld =
        "The GitHub CLI (gh) on this computer is too old (version 2.4.0). Foldwright needs 2.17 or newer.";
    EXPECT_EQ(store.fields().auth, Store::Auth::signedOut());
    EXPECT_EQ(store.fields().ghProblem, tooOld);
    EXPECT_EQ(StatusReport(store).report().split(u'\n').mid(0, 2), (QStringList{"Signed in: signedOut", tooOld}));

    fs::remove(home() / ".local/bin/gh");
    QCoro::waitFor(cycle.refresh());
    EXPECT_EQ(store.fields().ghProblem, QString::fromUtf8(GitHub::missingToolText));

    // An upgrade: another program file in the same place.
    fs::copy_file(FOLDWRIGHT_FAKE_GH, home() / ".local/bin/gh");
    github.setVersion("2.40.0");
    QCoro::waitFor(cycle.refresh());
    EXPECT_EQ(store.fields().auth, Store::Auth::signedIn("alice"));
    EXPECT_EQ(store.fields().ghProblem, std::nullopt);
}

TEST_F(Refresh, WithoutAnOwnerItOffersTheAccounts) {
    github.signIn("alice", 7, "Alice A.");
    github.setOrgs({"acme", "tools-team"});
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    store.set(&StoreFields::looseFolders, {LooseFolder{}});
    store.setProjects({Project{}});
    store.setClaudeSettings(ClaudeSettingsRow());

    QCoro::waitFor(cycle.refresh());

    EXPECT_EQ(store.fields().auth, Store::Auth::signedIn("alice"));
    EXPECT_TRUE(store.fields().needsOwner);
    EXPECT_EQ(store.fields().accounts,
              (std::vector<GitHub::Account>{{"alice", true}, {"acme", false}, {"tools-team", false}}));
    EXPECT_TRUE(store.projects().empty());
    EXPECT_FALSE(store.claudeSettings().has_value());
    EXPECT_TRUE(store.fields().looseFolders.empty());
    EXPECT_FALSE(store.fields().refreshing);
    EXPECT_TRUE(store.fields().lastChecked.has_value());
    EXPECT_EQ(StatusReport(store).report(),
              "Signed in: signedIn(\"alice\")\nGitHub reachable\n\n"
              "Choose where projects live: alice (own account), acme, tools-team\n\nNeeds action: 0");
}

struct UnusableGit {
    const char *name;
    Tools::GitCheck check;
    std::optional<QString> oldGit;
    QString reportLine;
};

class RefreshWithUnusableGit : public Refresh, public ::testing::WithParamInterface<UnusableGit> {};

TEST_P(RefreshWithUnusableGit, StopsBeforeGitHubsListAndSaysWhichGitIsNeeded) {
    // Given git that cannot run, or one older than the app's command lines need, we expect the
    // refresh to stop before GitHub's list, and the card and the report to say which git is needed.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    GitAs git(GetParam().check);
    RefreshCycle cycle(store, locks, remote, git);
    store.set(&StoreFields::needsOwner, true);
    Project kept;
    kept.key = "kept";
    store.setProjects({kept});

    QCoro::waitFor(cycle.refresh());

    EXPECT_TRUE(store.fields().gitMissing);
    EXPECT_EQ(store.fields().oldGit, GetParam().oldGit);
    EXPECT_FALSE(store.fields().needsOwner);
    ASSERT_EQ(store.projects().size(), 1u) << "the list is left as it was";
    EXPECT_EQ(callsStartingWith({"repo", "list"}), 0);
    EXPECT_TRUE(store.fields().lastChecked.has_value());
    EXPECT_FALSE(store.fields().refreshing);
    EXPECT_EQ(StatusReport(store).report().split(u'\n')[1], GetParam().reportLine);
    store.set(&StoreFields::notice, QString("Something else."));
    EXPECT_EQ(StatusReport(store).report().split(u'\n')[1], "Something else.") << "a notice still comes first";
}

INSTANTIATE_TEST_SUITE_P(
    Git, RefreshWithUnusableGit,
    ::testing::Values(UnusableGit{"missing", Tools::GitCheck{}, std::nullopt, "This computer needs git"},
                      UnusableGit{"tooOld", Tools::GitCheck{true, ToolVersion{2, 30, 2}}, QString("2.30.2"),
                                  "Foldwright needs git 2.31 or newer to download and save projects; this computer "
                                  "has git 2.30.2."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Refresh, GitThatIsNewEnoughOrNamesNoVersionIsUsed) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    for (const Tools::GitCheck &check : {Tools::GitCheck{true, ToolVersion{2, 31, 0}}, Tools::GitCheck{true, {}}}) {
        Store store;
        FolderLocks locks;
        RemoteRepos remote;
        GitAs git(check);
        RefreshCycle cycle(store, locks, remote, git);
        store.set(&StoreFields::noGitInstaller, true);
        QCoro::waitFor(cycle.refresh());
        EXPECT_FALSE(store.fields().gitMissing);
        EXPECT_EQ(store.fields().oldGit, std::nullopt);
        EXPECT_FALSE(store.fields().noGitInstaller) << "git is here now: the installer's silence is past";
    }
    EXPECT_EQ(callsStartingWith({"repo", "list"}), 2);
}

TEST_F(Refresh, TheUserIsReadOnceAndAnUnreadableOneIsTriedAgain) {
    github.signIn("alice");
    github.setUserReply("not json");
    GitHub::setOwner(QString("acme"));
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);

    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().auth, Store::Auth::signedIn("GitHub"));
    EXPECT_EQ(store.user(), std::nullopt);

    github.signIn("alice", 9);
    QCoro::waitFor(cycle.refresh(false));
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().auth, Store::Auth::signedIn("alice"));
    ASSERT_TRUE(store.user().has_value());
    EXPECT_EQ(store.user()->id, 9);
    EXPECT_EQ(callsStartingWith({"api", "user"}), 2);
}

TEST_F(Refresh, OnlineItListsChecksAndRecordsNewLocations) {
    // Given the owner's repositories, some cloned here and one archived, we expect the list
    // from GitHub, fetched states, and the new locations written to the manifest in one commit.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "Site");
    onGitHub("acme", "blog");
    onGitHub("acme", "old", true);
    onGitHub("acme", "mobile");
    manifestOnGitHub("acme", "{\"projects\":{\"mobile\":\"Apps/mobile\"},\"version\":1}");
    cloneHere("acme", "Site", docs() / "Work" / "site");
    cloneHere("acme", "blog", docs() / "blog");
    cloneHere("acme", "old", docs() / "old");
    commitOnGitHub("acme", "blog", 2);

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(true));

    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "mobile", "blog", "site"}));
    EXPECT_EQ(find(store, "site")->repoName, "Site");
    EXPECT_EQ(find(store, "site")->relativePath, "Work/site");
    EXPECT_EQ(find(store, "site")->state, RepoState::upToDate());
    EXPECT_EQ(find(store, "blog")->state, RepoState::behind(2)) << "fetched first";
    EXPECT_EQ(find(store, "blog")->branch, "main");
    EXPECT_EQ(find(store, "mobile")->relativePath, "Apps/mobile");
    EXPECT_EQ(find(store, "mobile")->state, RepoState::notOnMac());
    EXPECT_EQ(store.fields().notice, std::nullopt);
    EXPECT_TRUE(cycle.lastNetworkCheck().has_value());
    EXPECT_EQ(remote.byName.count("old"), 0u) << "archived repositories are left out";

    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"),
              "{\n  \"projects\": {\n    \"blog\": \"blog\",\n    \"mobile\": \"Apps/mobile\",\n"
              "    \"site\": \"Work/site\"\n  },\n  \"version\": 1\n}");
    const std::string message = kit::git(github.repoPath("acme", "foldwright-sync"), {"log", "-1", "--format=%s"});
    EXPECT_EQ(message, "Add blog, site (from " + store.macName().toStdString() + ")");
    ASSERT_TRUE(cycle.manifest().has_value());
    EXPECT_EQ(cycle.manifest()->manifest.projects.size(), 3u);

    const int writes = callsStartingWith({"api", "-X", "PUT"});
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(callsStartingWith({"api", "-X", "PUT"}), writes) << "nothing new to record";
}

TEST_F(Refresh, OfNamesThatDifferOnlyInCaseTheFirstListedIsKept) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    const std::string list = R"([
        {"name": "Site", "isArchived": false, "url": "https://github.com/acme/Site", "defaultBranchRef": {"name": "main"}},
        {"name": "site", "isArchived": false, "url": "https://github.com/acme/site", "defaultBranchRef": {"name": "dev"}},
        {"name": "gone", "isArchived": true, "url": "https://github.com/acme/gone", "defaultBranchRef": null}
    ])";
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 0, .out = list});
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(false));
    ASSERT_EQ(remote.byName.size(), 1u);
    EXPECT_EQ(remote.byName.at("site").name, "Site");
    ASSERT_EQ(keys(store), (QStringList{Store::claudeKey, "site"}));
    EXPECT_EQ(store.projects()[0].repoName, "Site");
    EXPECT_EQ(store.projects()[0].defaultBranch, "main");
}

TEST_F(Refresh, NamesThatDifferOnlyInCapitalsAreNamedWhenOneIsLeftOut) {
    // Given GitHub listing Site and site, a clone of Site, one whose address spells site and one
    // more copy of Site, we expect the row of Site and a notice that names what is left out and
    // why; the copy spelt the same way stays silent, as any second copy does.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "Site");
    const std::string list = R"([
        {"name": "Site", "isArchived": false, "url": "https://github.com/acme/Site", "defaultBranchRef": {"name": "main"}},
        {"name": "site", "isArchived": false, "url": "https://github.com/acme/site", "defaultBranchRef": {"name": "main"}}
    ])";
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 0, .out = list});
    cloneHere("acme", "Site", docs() / "Site");
    cloneHere("acme", "Site", docs() / "Old" / "Copy");
    const fs::path other = cloneHere("acme", "Site", docs() / "Old" / "site");
    kit::git(other, {"remote", "set-url", "origin", "https://github.com/acme/site.git"});

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(false));

    ASSERT_EQ(keys(store), (QStringList{Store::claudeKey, "site"}));
    EXPECT_EQ(find(store, "site")->relativePath, "Site");
    EXPECT_EQ(store.fields().notice,
              "GitHub has both Site and site, which Foldwright can't tell apart because the names differ only in "
              "capital letters; it shows only Site. Rename one of them on GitHub to see both. The folder Old/site is "
              "not listed: it holds site, which Foldwright can't tell apart from Site (in the folder Site) because "
              "the names differ only in capital letters.");

    github.clearFailures();
    fs::remove_all(other);
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().notice, std::nullopt) << "said while it holds, not after";
}

TEST_F(Refresh, AFolderMovedWhileGitHubsListIsReadIsFoundWhereItIs) {
    // Given a project moved into another folder after the refresh began and before GitHub's list
    // was in, we expect it listed where it is now, checked there, and that place recorded.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "blog");
    manifestOnGitHub("acme", "{\"projects\":{},\"version\":1}");
    cloneHere("acme", "blog", docs() / "blog");

    /// Moves the project as the refresh learns where the Claude settings live, after GitHub's list.
    class MovedMeanwhile final : public ClaudeSettingsRefresh {
    public:
        explicit MovedMeanwhile(fs::path docs) : docs_(std::move(docs)) {}
        QCoro::Task<std::optional<RemoteRepo>> findClaudeRemote(std::map<QString, RemoteRepo>) override {
            fs::create_directories(docs_ / "Work");
            fs::rename(docs_ / "blog", docs_ / "Work" / "blog");
            co_return std::nullopt;
        }
        QCoro::Task<QStringList> linkClaude() override { co_return QStringList(); }
        QCoro::Task<> autoSyncClaudeSettings() override { co_return; }

    private:
        fs::path docs_;
    };
    MovedMeanwhile steps(docs());
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote, GitProbes::system(), {.claude = &steps});
    QCoro::waitFor(cycle.refresh(false));

    ASSERT_NE(find(store, "blog"), nullptr);
    EXPECT_TRUE(find(store, "blog")->isLocal);
    EXPECT_EQ(find(store, "blog")->relativePath, "Work/blog");
    EXPECT_EQ(find(store, "blog")->state, RepoState::upToDate());
    EXPECT_EQ(store.needsCount(), 0);
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"),
              "{\n  \"projects\": {\n    \"blog\": \"Work/blog\"\n  },\n  \"version\": 1\n}");
}

TEST_F(Refresh, AManifestOfANewerVersionKeepsWhatThisOneDoesNotKnow) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "blog");
    manifestOnGitHub("acme", R"({"projects":{},"version":2,"zones":{"laptop":["blog"]}})");
    cloneHere("acme", "blog", docs() / "blog");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"),
              "{\n  \"projects\": {\n    \"blog\": \"blog\"\n  },\n  \"version\": 2,\n"
              "  \"zones\": {\n    \"laptop\": [\n      \"blog\"\n    ]\n  }\n}");
}

TEST_F(Refresh, OfflineItShowsWhatIsHereWithoutFetching) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "blog");
    cloneHere("acme", "blog", docs() / "blog");
    commitOnGitHub("acme", "blog", 1);
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 1, .err = "HTTP 502"});

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(true));

    ASSERT_EQ(keys(store), (QStringList{Store::claudeKey, "blog"}));
    const Project &blog = store.projects()[0];
    EXPECT_EQ(blog.repoName, "blog");
    EXPECT_EQ(blog.url, "https://github.com/acme/blog");
    EXPECT_EQ(blog.state, RepoState::upToDate()) << "no fetch while GitHub is out of reach";
    EXPECT_EQ(store.fields().notice, offline);
    EXPECT_TRUE(remote.byName.empty());
    EXPECT_FALSE(cycle.lastNetworkCheck().has_value());
    EXPECT_EQ(callsStartingWith({"api", "repos/acme/foldwright-sync/contents/projects.json"}), 0);

    github.clearFailures();
    QCoro::waitFor(cycle.refresh(true));
    EXPECT_EQ(store.fields().notice, std::nullopt);
    EXPECT_EQ(store.projects()[0].state, RepoState::behind(1));
    const auto listed = remote.byName;
    const auto manifest = cycle.manifest();

    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 1, .err = "HTTP 502"});
    QCoro::waitFor(cycle.refresh(true));
    EXPECT_EQ(store.fields().notice, offline);
    EXPECT_EQ(remote.byName, listed) << "what the last answer said stays";
    EXPECT_EQ(cycle.manifest(), manifest);
}

TEST_F(Refresh, HooksRunInTheirPlaces) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "blog");
    onGitHub("acme", "foldwright-claude");
    cloneHere("acme", "blog", docs() / "blog");

    /// Notes each step as the refresh takes it.
    class Logged final : public ClaudeSettingsRefresh,
                         public ClaudeHearing,
                         public LooseFolderListing,
                         public UpdateCheck {
    public:
        QCoro::Task<std::optional<RemoteRepo>> findClaudeRemote(std::map<QString, RemoteRepo> remote) override {
            steps << "find";
            auto it = remote.find("foldwright-claude");
            std::optional<RemoteRepo> found;
            if (it != remote.end()) found = it->second;
            co_return found;
        }
        QCoro::Task<QStringList> linkClaude() override {
            steps << "link";
            co_return QStringList{"One note.", "Another."};
        }
        std::optional<QString> hearClaude() override { return std::nullopt; }
        void replayWaitingTurns() override { steps << "replay"; }
        QCoro::Task<> refreshLooseFolders(ListScope, std::map<QString, QString> scanned) override {
            steps << "loose";
            looseScan = scanned;
            co_return;
        }
        QCoro::Task<> autoSyncClaudeSettings() override {
            steps << "sync";
            co_return;
        }
        QCoro::Task<> checkForUpdates(bool manual) override {
            steps << (manual ? "updates(manual)" : "updates");
            co_return;
        }
        QStringList steps;
        std::map<QString, QString> looseScan;
    };
    Logged log;
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote, GitProbes::system(), {&log, &log, &log, &log});

    QCoro::waitFor(cycle.refresh(false));
    kit::runPosted(); // the loose folders' scan starts on a later turn
    EXPECT_EQ(log.steps, (QStringList{"find", "link", "replay", "sync", "updates", "loose"}));
    EXPECT_EQ(log.looseScan, (std::map<QString, QString>{{"blog", "blog"}}));
    EXPECT_EQ(store.fields().notice, "One note. Another.");
    EXPECT_EQ(remote.claude->name, "foldwright-claude");
    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "blog"}))
        << "the settings repository is the settings row only";
    EXPECT_EQ(store.claudeSettings()->repoName, "foldwright-claude");

    log.steps.clear();
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 1, .err = "HTTP 502"});
    QCoro::waitFor(cycle.refresh(false));
    kit::runPosted(); // the loose folders' scan starts on a later turn
    EXPECT_EQ(log.steps, (QStringList{"link", "replay", "updates"})) << "offline: no loose folders, no sync";
    EXPECT_EQ(remote.claude->name, "foldwright-claude") << "kept from the last answer";
}

TEST_F(Refresh, ARefreshEndsWithRefreshingClearedWhateverHappens) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    /// Linking that throws.
    class Throwing final : public ClaudeSettingsRefresh {
    public:
        QCoro::Task<std::optional<RemoteRepo>> findClaudeRemote(std::map<QString, RemoteRepo>) override {
            co_return std::nullopt;
        }
        QCoro::Task<QStringList> linkClaude() override {
            throw std::runtime_error("boom");
            co_return QStringList();
        }
        QCoro::Task<> autoSyncClaudeSettings() override { co_return; }
    };
    Throwing throwing;
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote, GitProbes::system(), {.claude = &throwing});
    EXPECT_TRUE(QCoro::waitFor(refreshThrows(&cycle)));
    EXPECT_FALSE(store.fields().refreshing);
}

TEST_F(Refresh, ASecondRefreshInTheSameTurnReturnsAtOnce) {
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::Task<> first = cycle.refresh();
    EXPECT_TRUE(store.fields().refreshing);
    QCoro::Task<> second = cycle.refresh();
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(store.fields().lastChecked.has_value());
    QCoro::waitFor(first);
    EXPECT_TRUE(store.fields().lastChecked.has_value());
    store.set(&StoreFields::demo, true);
    const auto checked = store.fields().lastChecked;
    QCoro::waitFor(cycle.refresh());
    EXPECT_EQ(store.fields().lastChecked, checked) << "demo mode: nothing happens";
}

TEST_F(Refresh, ARefreshAskedForWhileOneRunsRunsOnceMoreAfterIt) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 0.5, .times = 1});
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::Task<> running = cycle.refresh(false);
    ASSERT_TRUE(kit::waitUntil([&] { return callsStartingWith({"repo", "list"}) == 1; }));
    cycle.requestRefresh(false);
    cycle.requestRefresh(true);
    QCoro::waitFor(running);
    settle(store);
    EXPECT_EQ(callsStartingWith({"repo", "list"}), 2) << "one more refresh, not two";
}

TEST_F(Refresh, PickingAnOwnerDuringARefreshIsNotUndone) {
    // Given a refresh that is listing the accounts when the person picks an owner, we expect
    // the chooser not to come back and the new owner's list to follow.
    github.signIn("alice");
    github.setOrgs({"acme"});
    github.failWhen({.args = {"api", "user/orgs"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 0.5});
    onGitHub("acme", "site");
    cloneHere("acme", "site", docs() / "site");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    store.set(&StoreFields::needsOwner, true);

    QCoro::Task<> running = cycle.refresh(true);
    ASSERT_TRUE(kit::waitUntil([&] { return callsStartingWith({"api", "user/orgs"}) == 1; }));
    choices.chooseOwner("acme");
    QCoro::waitFor(running);
    EXPECT_FALSE(store.fields().needsOwner) << "the chooser does not come back";
    settle(store);

    EXPECT_FALSE(store.fields().needsOwner);
    ASSERT_NE(find(store, "site"), nullptr);
    EXPECT_EQ(find(store, "site")->state, RepoState::upToDate());
    EXPECT_FALSE(store.fields().refreshing);
}

TEST_F(Refresh, AFormerOwnersListNeverReachesTheNewOwner) {
    // Given a refresh for owner "old" waiting on GitHub's list when the person picks "acme", we
    // expect none of old's projects in the list and none of its keys in acme's manifest.
    github.signIn("alice");
    GitHub::setOwner(QString("old"));
    onGitHub("old", "legacy");
    onGitHub("acme", "site");
    manifestOnGitHub("old", "{\"projects\":{},\"version\":1}");
    manifestOnGitHub("acme", "{\"projects\":{},\"version\":1}");
    cloneHere("old", "legacy", docs() / "legacy");
    cloneHere("acme", "site", docs() / "site");
    github.failWhen(
        {.args = {"repo", "list", "old"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 0.5, .times = 1});

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    QCoro::Task<> running = cycle.refresh(true);
    ASSERT_TRUE(kit::waitUntil([&] { return callsStartingWith({"repo", "list", "old"}) == 1; }));
    choices.chooseOwner("acme");
    QCoro::waitFor(running);
    EXPECT_TRUE(keys(store).empty()) << "the old list was dropped";
    settle(store);

    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "site"}));
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"),
              "{\n  \"projects\": {\n    \"site\": \"site\"\n  },\n  \"version\": 1\n}");
    EXPECT_EQ(github.file("old", "foldwright-sync", "projects.json"), "{\"projects\":{},\"version\":1}");
}

TEST_F(Refresh, AManifestWrittenForTheFormerOwnerIsNotKeptForTheNewOne) {
    // Given the former owner's manifest being written when the person picks another owner whose
    // manifest cannot be read, we expect no manifest held rather than the former owner's.
    github.signIn("alice");
    GitHub::setOwner(QString("old"));
    onGitHub("old", "legacy");
    onGitHub("acme", "site");
    manifestOnGitHub("old", "{\"projects\":{},\"version\":1}");
    cloneHere("old", "legacy", docs() / "legacy");
    github.failWhen(
        {.args = {"api", "-X", "PUT"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 0.5, .times = 1});
    github.failWhen(
        {.args = {"api", "repos/acme/foldwright-sync/contents/projects.json"}, .exit = 1, .err = "HTTP 500"});

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    QCoro::Task<> running = cycle.refresh(false);
    ASSERT_TRUE(kit::waitUntil([&] { return callsStartingWith({"api", "-X", "PUT"}) == 1; }));
    choices.chooseOwner("acme");
    QCoro::waitFor(running);
    settle(store);

    EXPECT_EQ(github.file("old", "foldwright-sync", "projects.json"),
              "{\n  \"projects\": {\n    \"legacy\": \"legacy\"\n  },\n  \"version\": 1\n}");
    EXPECT_FALSE(cycle.manifest().has_value());
    EXPECT_EQ(store.fields().auth, Store::Auth::signedIn("alice"));
}

TEST_F(Refresh, AFormerFoldersScanNeverReachesTheNewFolder) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "alpha");
    onGitHub("acme", "beta");
    cloneHere("acme", "alpha", docs() / "alpha");
    cloneHere("acme", "beta", home() / "Code" / "Beta");
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 0.5, .times = 1});
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    QCoro::Task<> running = cycle.refresh(true);
    ASSERT_TRUE(kit::waitUntil([&] { return callsStartingWith({"repo", "list"}) == 1; }));

    choices.useProjectsFolder(home() / "Code");
    QCoro::waitFor(running);
    settle(store);

    EXPECT_EQ(ProjectsFolder::path(), home() / "Code");
    ASSERT_NE(find(store, "alpha"), nullptr);
    EXPECT_FALSE(find(store, "alpha")->isLocal);
    EXPECT_EQ(find(store, "alpha")->state, RepoState::notOnMac());
    ASSERT_NE(find(store, "beta"), nullptr);
    EXPECT_TRUE(find(store, "beta")->isLocal);
    EXPECT_EQ(find(store, "beta")->relativePath, "Beta");
    EXPECT_EQ(find(store, "beta")->state, RepoState::upToDate());
}

TEST_F(Refresh, TheQuickRefreshOnlyRechecksWhileGitHubsAnswerIsFresh) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "blog");
    cloneHere("acme", "blog", docs() / "blog");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(false));
    const auto checked = store.fields().lastChecked;
    const int lists = callsStartingWith({"repo", "list"});

    cycle.setLastNetworkCheck(QDateTime::currentDateTime().addSecs(-299));
    kit::writeFile(docs() / "blog" / "new.txt", "x\n");
    QCoro::waitFor(cycle.quickRefresh());
    EXPECT_EQ(callsStartingWith({"repo", "list"}), lists);
    EXPECT_EQ(store.projects()[0].state, RepoState::unsaved(1, 0));
    EXPECT_EQ(store.fields().lastChecked, checked);
    EXPECT_FALSE(store.fields().refreshing);

    cycle.setLastNetworkCheck(QDateTime::currentDateTime().addSecs(-300));
    QCoro::waitFor(cycle.quickRefresh());
    EXPECT_EQ(callsStartingWith({"repo", "list"}), lists + 1);

    store.set(&StoreFields::auth, Store::Auth::signedOut());
    QCoro::waitFor(cycle.quickRefresh());
    EXPECT_EQ(callsStartingWith({"repo", "list"}), lists + 1) << "signed out: nothing";
}

TEST_F(Refresh, ChoosingAnOwnerForgetsTheFormerOneChangingItAsksAgain) {
    github.signIn("alice");
    github.setOrgs({"acme"});
    GitHub::setOwner(QString("old"));
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    store.set(&StoreFields::demo, true); // only the choices themselves here
    remote.byName = {{"x", RemoteRepo{}}};
    cycle.setManifest(GitHub::ManifestFile{});
    remote.claude = RemoteRepo{};
    store.setProjects({Project{}});
    store.setClaudeSettings(ClaudeSettingsRow());
    store.set(&StoreFields::looseFolders, {LooseFolder{}});
    store.set(&StoreFields::needsOwner, true);

    choices.changeOwner();
    EXPECT_EQ(GitHub::org(), "");
    EXPECT_FALSE(remote.byName.empty()) << "kept until the next choice";

    const auto before = store.generation();
    choices.chooseOwner("acme");
    EXPECT_EQ(GitHub::org(), "acme");
    EXPECT_GT(store.generation(), before);
    EXPECT_FALSE(store.fields().needsOwner);
    EXPECT_TRUE(remote.byName.empty());
    EXPECT_FALSE(cycle.manifest().has_value());
    EXPECT_FALSE(remote.claude.has_value());
    EXPECT_TRUE(store.projects().empty());
    EXPECT_FALSE(store.claudeSettings().has_value());
    EXPECT_TRUE(store.fields().looseFolders.empty());

    store.set(&StoreFields::demo, false);
    choices.changeOwner();
    settle(store);
    EXPECT_TRUE(store.fields().needsOwner) << "the refresh after it asks for an owner";
    EXPECT_EQ(store.fields().accounts.size(), 2u);
}

TEST_F(Refresh, SettingsEditedByHandDuringARefreshDoNotMixIntoIt) {
    // Given acme's blog and another owner's site cloned here, and a refresh for acme during which
    // the settings file names another owner (once GitHub's list is in) and another projects folder
    // (once the scan is done), as a person with an editor could: no choice, so no new generation.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "blog");
    onGitHub("other", "site");
    cloneHere("acme", "blog", docs() / "blog");
    cloneHere("other", "site", docs() / "site");
    fs::create_directories(home() / "Elsewhere");

    class EditsSettings final : public ClaudeSettingsRefresh {
    public:
        explicit EditsSettings(fs::path elsewhere) : elsewhere_(std::move(elsewhere)) {}
        QCoro::Task<std::optional<RemoteRepo>> findClaudeRemote(std::map<QString, RemoteRepo>) override {
            GitHub::setOwner(QString("other"));
            co_return std::nullopt;
        }
        QCoro::Task<QStringList> linkClaude() override {
            ProjectsFolder::set(elsewhere_);
            co_return QStringList();
        }
        QCoro::Task<> autoSyncClaudeSettings() override { co_return; }

    private:
        fs::path elsewhere_;
    } edits(home() / "Elsewhere");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote, GitProbes::system(), {.claude = &edits});
    QCoro::waitFor(cycle.refresh(false));

    // Then the whole refresh speaks of acme and the folder it began with: acme's clone is found
    // and checked where it is, and nothing of the other owner's is listed or written.
    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "blog"}));
    const Project *blog = find(store, "blog");
    ASSERT_NE(blog, nullptr);
    EXPECT_TRUE(blog->isLocal);
    EXPECT_EQ(blog->state, RepoState::upToDate());
    for (const kit::GhCall &call : github.calls())
        for (const std::string &arg : call.args)
            EXPECT_EQ(arg.find("other"), std::string::npos) << arg;
}

TEST_F(Refresh, ChoosingTheProjectsFolder) {
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    store.set(&StoreFields::demo, true);
    store.setProjects({Project{}});
    store.setClaudeSettings(ClaudeSettingsRow());

    choices.useProjectsFolder(home() / ".claude" / "x");
    const QString refusal = "That folder belongs to the system or to Claude. Pick a normal folder.";
    EXPECT_EQ(store.fields().notice, refusal);
    EXPECT_EQ(store.fields().flash, refusal);
    EXPECT_EQ(store.projects().size(), 1u);

    choices.useProjectsFolder(home() / "Projects");
    EXPECT_EQ(Defaults::string("projectsFolder"), QString::fromStdString((home() / "Projects").string()));
    EXPECT_TRUE(store.projects().empty());
    EXPECT_FALSE(store.claudeSettings().has_value());
    EXPECT_EQ(store.fields().notice, std::nullopt);
    EXPECT_EQ(store.fields().flash, "Local projects folder: ~/Projects");

    choices.useProjectsFolder(home() / "Projects" / ".." / "Documents");
    EXPECT_EQ(Defaults::string("projectsFolder"), std::nullopt) << "the default removes the setting";
    EXPECT_EQ(store.fields().flash, "Local projects folder: ~/Documents");
}

TEST_F(Refresh, StartUpOffersTheLoginItemOnlyFromAnInstalledCopy) {
    std::vector<bool> hook;
    Application app(Application::Outside{.hook = [&hook](bool enabled) { hook.push_back(enabled); },
                                         .partners = RefreshPartners{}});
    Store &store = app.store();
    app.autoSave().setAutoSave(false);
    EXPECT_EQ(hook, std::vector<bool>{false}) << "switching auto-save brings the hook in line at once";
    hook.clear();

    EXPECT_TRUE(store.fields().installed) << "assumed until start-up looks";
    app.startUp().start();
    EXPECT_FALSE(store.fields().installed) << "the test program is no installed copy";
    EXPECT_FALSE(fs::exists(LoginItem::file())) << "the test program is no installed copy";
    EXPECT_EQ(Defaults::boolean("didOfferLoginItem"), std::nullopt);
    EXPECT_FALSE(store.fields().launchAtLogin);
    EXPECT_TRUE(fs::exists(ClaudeTurn::socketPath())) << "listening for Claude Code's turns";
    EXPECT_EQ(hook, std::vector<bool>{false});
    const QTimer *timer = app.refreshCycle().refreshTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 900 * 1000);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(store.fields().refreshing) << "the first refresh starts on a later turn";
    settle(store);
    EXPECT_EQ(store.fields().auth, Store::Auth::signedOut());

    OpenAtLogin::offer(true, QString("/opt/Foldwright.app/bin/foldwright"));
    EXPECT_TRUE(LoginItem::isEnabled());
    EXPECT_EQ(Defaults::boolean("didOfferLoginItem"), true);
    fs::remove(LoginItem::file());
    OpenAtLogin::offer(true, QString("/opt/Foldwright.app/bin/foldwright"));
    EXPECT_FALSE(fs::exists(LoginItem::file())) << "offered once";
}

TEST_F(Refresh, LaunchAtLoginFollowsTheLoginItem) {
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    OpenAtLogin login(store);
    store.set(&StoreFields::notice, QString("earlier"));
    login.setLaunchAtLogin(true);
    EXPECT_TRUE(store.fields().launchAtLogin);
    EXPECT_TRUE(fs::exists(LoginItem::file()));
    EXPECT_EQ(store.fields().notice, QString("earlier")) << "success leaves the notice alone";
    login.setLaunchAtLogin(false);
    EXPECT_FALSE(store.fields().launchAtLogin);
    EXPECT_FALSE(fs::exists(LoginItem::file()));
}

TEST_F(Refresh, AFailedLoginItemChangeSaysSoAndShowsTheRealState) {
    kit::writeFile(home() / ".config" / "autostart", "a file where the folder belongs");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    OpenAtLogin login(store);
    store.set(&StoreFields::launchAtLogin, true);
    login.setLaunchAtLogin(true);
    ASSERT_TRUE(store.fields().notice.has_value());
    EXPECT_TRUE(store.fields().notice->startsWith("Couldn't change Open at Login: "))
        << store.fields().notice->toStdString();
    EXPECT_GT(store.fields().notice->size(), QString("Couldn't change Open at Login: ").size()) << "with the reason";
    EXPECT_FALSE(store.fields().launchAtLogin);
}

TEST_F(Refresh, AProjectsFolderThatCannotBeListedIsNamedInTheNotice) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "site");
    fs::remove(docs());
    kit::writeFile(docs(), "a file where the folder should be\n");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().notice,
              "Foldwright can't look inside your projects folder ~/Documents (it is not a folder), so "
              "it can't tell which projects are on this computer.");

    fs::remove(docs());
    fs::create_directories(docs());
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().notice, std::nullopt) << "gone once the folder can be listed";
}

TEST_F(Refresh, WhyAutoSaveCantHearClaudeCodeIsInTheNoticeAsLongAsItLasts) {
    // Given auto-save that can't hear Claude Code, we expect each refresh to ask again and its
    // notice to say so after its other sentences; once it hears, the sentence is gone.
    class Deaf final : public ClaudeHearing {
    public:
        std::optional<QString> hearClaude() override {
            ++asked;
            return problem;
        }
        void replayWaitingTurns() override {}
        std::optional<QString> problem = QString("Auto-save can't hear Claude Code.");
        int asked = 0;
    };
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "site");
    Deaf deaf;
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote, GitProbes::system(), {.hearing = &deaf});

    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().notice, "Auto-save can't hear Claude Code.");
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 1, .err = "HTTP 502"});
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().notice, offline + " Auto-save can't hear Claude Code.");

    deaf.problem.reset();
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().notice, offline);
    EXPECT_EQ(deaf.asked, 3);
}

TEST_F(Refresh, AProjectWhoseGitDataCannotBeReadIsAnAttentionRowNotALooseFolder) {
    // Given a clone whose git configuration cannot be read (a folder stands in its place, which
    // root cannot read either), we expect its project on this computer with an attention
    // sentence (its git data is damaged), and no loose folder for it.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "site");
    onGitHub("acme", "blog");
    const fs::path clone = cloneHere("acme", "site", docs() / "Site");
    fs::remove(clone / ".git" / "config");
    fs::create_directories(clone / ".git" / "config");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(false));
    LooseFolders loose(store, remote);
    const ListScope scope = store.scope();
    QCoro::waitFor(
        loose.refreshLooseFolders(scope, kit::aside([&] { return Scanner::scan(scope.folder, scope.owner); })));

    const Project *site = find(store, "site");
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->isLocal);
    EXPECT_EQ(site->relativePath, "Site");
    EXPECT_EQ(site->state, RepoState::attention(GitSentences::damagedGitData));
    EXPECT_EQ(site->primaryAction(), std::nullopt) << "no button offers to act on it";
    EXPECT_EQ(find(store, "blog")->state, RepoState::notOnMac());
    EXPECT_TRUE(store.fields().looseFolders.empty());
}

TEST_F(Refresh, ASettingThatCannotBeSavedIsSaidAndHoldsForThisRun) {
    // Given a settings folder that cannot be made, we expect choosing an owner to work for this
    // run (the chooser does not come back) and the notice to say the choice was not saved.
    github.signIn("alice");
    onGitHub("acme", "site");
    kit::writeFile(Defaults::file().parent_path(), "in the way\n");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    choices.chooseOwner("acme");
    settle(store);
    EXPECT_FALSE(store.fields().needsOwner);
    EXPECT_EQ(GitHub::org(), "acme");
    ASSERT_NE(find(store, "site"), nullptr);
    EXPECT_EQ(store.fields().notice, "Couldn't save your settings (part of its path is not a folder). Your last change "
                                     "lasts only until Foldwright quits.");
}

TEST_F(Refresh, ASettingsFileThatCannotBeUsedIsSaidAtOnce) {
    // Given a settings file that is not JSON, we expect the notice to say so before any refresh
    // and before any change, and the file to stay as it is.
    kit::writeFile(Defaults::file(), "{\"owner\": \"acme\",}\n");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    EXPECT_EQ(store.fields().notice,
              "Your settings file ~/.config/foldwright/defaults.json can't be used (it is not valid JSON), so "
              "Foldwright uses its standard settings until you change one; your file stays as it is.");
    EXPECT_EQ(kit::readFile(Defaults::file()), "{\"owner\": \"acme\",}\n");
}

TEST_F(Refresh, AProjectsFolderSetByHandThatCannotBeUsedGivesWayToTheDefault) {
    // Given "/" written into the settings file by hand, we expect the refresh to scan the default
    // folder (its clone is here, nothing of the disk's top folders is offered for backup) and the
    // notice to say why.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "site");
    cloneHere("acme", "site", docs() / "Site");
    Defaults::set("projectsFolder", "/");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(false));
    LooseFolders loose(store, remote);
    const ListScope scope = store.scope();
    QCoro::waitFor(
        loose.refreshLooseFolders(scope, kit::aside([&] { return Scanner::scan(scope.folder, scope.owner); })));

    ASSERT_NE(find(store, "site"), nullptr);
    EXPECT_TRUE(find(store, "site")->isLocal);
    EXPECT_EQ(find(store, "site")->relativePath, "Site");
    EXPECT_TRUE(store.fields().looseFolders.empty());
    EXPECT_EQ(store.fields().notice,
              "Your settings file names \"/\" as the projects folder, which Foldwright can't use, so it uses "
              "~/Documents instead. Pick a folder inside your home folder, like Documents or a Projects folder.");
}

TEST_F(Refresh, AHomeAndAProjectsFolderWhoseNamesAreNotUtf8FindTheirClones) {
    // Given a home folder and a chosen projects folder named in Latin-1, we expect their clones
    // found on this computer and checked there, with no second tree made anywhere.
    const fs::path oddHome = root() / "h\xe9me";
    setEnv("HOME", oddHome.string());
    setEnv("XDG_CONFIG_HOME", (oddHome / ".config").string());
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "site");
    onGitHub("acme", "blog");
    cloneHere("acme", "site", oddHome / "Documents" / "Site");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    QCoro::waitFor(cycle.refresh(false));
    ASSERT_NE(find(store, "site"), nullptr);
    EXPECT_TRUE(find(store, "site")->isLocal);
    EXPECT_EQ(find(store, "site")->state, RepoState::upToDate());

    const fs::path oddFolder = oddHome / "Proj\xe9kte";
    cloneHere("acme", "blog", oddFolder / "blog");
    choices.useProjectsFolder(oddFolder);
    // Read at once: the flash goes after a few seconds, which a slow refresh can outlast.
    EXPECT_EQ(store.fields().flash, QString::fromUtf8("Local projects folder: ~/Proj\uFFFDkte"));
    settle(store);
    ASSERT_NE(find(store, "blog"), nullptr);
    EXPECT_TRUE(find(store, "blog")->isLocal);
    EXPECT_EQ(find(store, "blog")->state, RepoState::upToDate());
    // The next start of the app reads the same folder back.
    Defaults::File again(&Defaults::file);
    EXPECT_EQ(again.location("projectsFolder"), oddFolder);
}

TEST_F(Refresh, SettingsAreReadFromMemoryNotFromTheFileForEveryProject) {
    // Given thirty local projects and a refresh with its report, we expect the settings file
    // opened at most twice: reads come from memory once it was read.
    github.signIn("alice");
    github.setOrgs({"acme"}); // with no repositories: every scanned project is listed
    GitHub::setOwner(QString("acme"));
    onGitHub("elsewhere", "seed");
    const fs::path seed = cloneHere("elsewhere", "seed", root() / "seed");
    for (int i = 0; i < 30; ++i) {
        const std::string name = "p" + std::to_string(i);
        fs::copy(seed, docs() / name, fs::copy_options::recursive);
        kit::git(docs() / name,
                 {"remote", "set-url", "origin", QString::fromStdString("https://github.com/acme/" + name)});
    }
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    const std::uint64_t before = Defaults::shared().opens();
    QCoro::waitFor(cycle.refresh(false));
    const QString report = StatusReport(store).report();
    EXPECT_LE(Defaults::shared().opens() - before, 2u);
    EXPECT_EQ(report.count("\nHERE "), 31) << "the thirty projects and the settings row were all read";
}

/// A Download held in git's post-checkout hook until the test lets it go: the hook, for the one
/// folder it is given, marks that it runs and then waits for a line on a pipe.
class HeldDownload : public Refresh {
protected:
    void holdCheckoutIn(const fs::path &target) {
        const fs::path hooks = root() / "hooks";
        started = root() / "hook-started";
        pipe = root() / "hook-pipe";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        kit::writeFile(hooks / "post-checkout", "#!/bin/sh\n"
                                                "[ \"$(pwd -P)\" = '" +
                                                    target.string() +
                                                    "' ] || exit 0\n"
                                                    ": > '" +
                                                    started.string() +
                                                    "'\n"
                                                    "read line < '" +
                                                    pipe.string() + "'\n");
        fs::permissions(hooks / "post-checkout", fs::perms::owner_all, fs::perm_options::add);
        kit::git(home(), {"config", "--global", "core.hooksPath", QString::fromStdString(hooks.string())});
    }
    /// Lets the held hook end.
    void release() {
        // Opening for writing succeeds once the hook holds the reading end.
        int fd = -1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                                    120000));
        EXPECT_EQ(::write(fd, "go\n", 3), 3);
        ::close(fd);
    }
    /// Starts a Download of `key` and waits until git holds it in the hook.
    QCoro::Task<> downloadHeld(ProjectActions &actions, const QString &key) {
        QCoro::Task<> task = actions.perform(StoreAction::download, key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(started); }, 120000));
        return task;
    }

    fs::path started;
    fs::path pipe;
};

TEST_F(HeldDownload, ADownloadThatEndsAfterTheProjectsFolderChangedChangesNothingInTheNewList) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "site");
    manifestOnGitHub("acme", "{\"projects\":{},\"version\":1}");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    QCoro::waitFor(cycle.refresh(false));
    ASSERT_EQ(find(store, "site")->state, RepoState::notOnMac());
    holdCheckoutIn(docs() / "site");

    ClaudeSettings claude(store, locks, remote);
    ProjectActions actions(store, locks, cycle, claude);
    QCoro::Task<> download = downloadHeld(actions, "site");
    fs::create_directories(home() / "Projects");
    choices.useProjectsFolder(home() / "Projects");
    settle(store);
    const std::vector<Project> newList = store.projects();
    ASSERT_NE(find(store, "site"), nullptr);
    ASSERT_EQ(find(store, "site")->state, RepoState::notOnMac());
    const int commits = github.commitCount("acme", "foldwright-sync");

    release();
    QCoro::waitFor(download);
    EXPECT_TRUE(fs::exists(docs() / "site" / "README.md")) << "the download ended where it began";
    EXPECT_EQ(store.projects(), newList);
    EXPECT_EQ(github.commitCount("acme", "foldwright-sync"), commits) << "no location recorded";
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"), "{\"projects\":{},\"version\":1}");
}

TEST_F(HeldDownload, ADownloadThatEndsAfterTheOwnerChangedReachesNeitherTheNewListNorItsManifest) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "site");
    onGitHub("beta", "site");
    manifestOnGitHub("acme", "{\"projects\":{},\"version\":1}");
    manifestOnGitHub("beta", "{\"projects\":{},\"version\":1}");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    QCoro::waitFor(cycle.refresh(false));
    ASSERT_EQ(find(store, "site")->state, RepoState::notOnMac());
    holdCheckoutIn(docs() / "site");

    ClaudeSettings claude(store, locks, remote);
    ProjectActions actions(store, locks, cycle, claude);
    QCoro::Task<> download = downloadHeld(actions, "site");
    choices.chooseOwner("beta");
    settle(store);
    const std::vector<Project> newList = store.projects();
    ASSERT_NE(find(store, "site"), nullptr);
    ASSERT_EQ(find(store, "site")->url, "https://github.com/beta/site");
    ASSERT_EQ(find(store, "site")->state, RepoState::notOnMac());
    const int commits = github.commitCount("beta", "foldwright-sync");

    release();
    QCoro::waitFor(download);
    EXPECT_TRUE(fs::exists(docs() / "site" / "README.md"));
    EXPECT_EQ(store.projects(), newList);
    EXPECT_EQ(github.commitCount("beta", "foldwright-sync"), commits);
    EXPECT_EQ(github.file("beta", "foldwright-sync", "projects.json"), "{\"projects\":{},\"version\":1}");
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"), "{\"projects\":{},\"version\":1}");
}

TEST_F(HeldDownload, AGroupsDownloadsStopWhenTheListTheyBelongToIsGone) {
    // Given a group of two projects not on this computer whose first download is held when the
    // person picks another projects folder, we expect the second download never to start.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "api");
    onGitHub("acme", "app");
    manifestOnGitHub("acme", "{\"projects\":{\"api\":\"Web/api\",\"app\":\"Web/app\"},\"version\":1}");
    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ListChoices choices(store, cycle);
    QCoro::waitFor(cycle.refresh(false));
    std::optional<ProjectGroup> web;
    for (const Store::Row &row : store.notOnMacRows())
        if (row.asGroup() && row.asGroup()->name == "Web") web = *row.asGroup();
    ASSERT_TRUE(web);
    holdCheckoutIn(docs() / "Web" / "api");

    ClaudeSettings claude(store, locks, remote);
    ProjectActions actions(store, locks, cycle, claude);
    QCoro::Task<> downloads = actions.perform(*web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(started); }, 120000));
    fs::create_directories(home() / "Projects");
    choices.useProjectsFolder(home() / "Projects");
    settle(store);
    release();
    QCoro::waitFor(downloads);

    EXPECT_TRUE(fs::exists(docs() / "Web" / "api" / "README.md"));
    EXPECT_FALSE(fs::exists(docs() / "Web" / "app"));
    EXPECT_FALSE(fs::exists(home() / "Projects" / "Web"));
}

} // namespace

/// How GitHub came to lack "old", the repository a clone here names, and whether the clone is
/// then the project of the owner's "New".
enum class Unlisted { renamed, removed, unreachable, transferred };
struct UnlistedCase {
    const char *name;
    Unlisted how;
    bool shownAsNew;
};

class RefreshUnlisted : public Refresh, public ::testing::WithParamInterface<UnlistedCase> {};

TEST_P(RefreshUnlisted, AClonesRepositoryIsShownUnderItsNewNameOnlyWhenGitHubSaysSo) {
    // Given a clone of "old" with unsaved work and GitHub's list holding "New" but not "old", we
    // expect the clone to be New's project, checked in its folder with nothing to download, when
    // GitHub answers "old" with New; else (removed, GitHub cannot be asked, another owner's now)
    // the clone stays an attention row and New is a project not on this computer.
    const UnlistedCase &c = GetParam();
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "old");
    const fs::path clone = cloneHere("acme", "old", docs() / "Work" / "old");
    kit::writeFile(clone / "notes.txt", "not saved yet\n");
    if (c.how == Unlisted::renamed || c.how == Unlisted::unreachable) github.renameRepo("acme", "old", "New");
    if (c.how == Unlisted::unreachable)
        github.failWhen({.args = {"api", "repos/acme/old"}, .exit = 1, .err = "gh: Server Error (HTTP 502)\n"});
    if (c.how == Unlisted::removed) {
        fs::remove_all(github.repoPath("acme", "old"));
        onGitHub("acme", "New");
    }
    if (c.how == Unlisted::transferred) {
        github.renameRepo("acme", "old", "New", "elsewhere");
        onGitHub("acme", "New");
    }

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    for (int pass = 0; pass < 2; ++pass) { // the next refresh keeps it so
        QCoro::waitFor(cycle.refresh(true));
        const Project *renamed = find(store, "new");
        ASSERT_NE(renamed, nullptr);
        if (c.shownAsNew) {
            EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "new"}));
            EXPECT_TRUE(renamed->isLocal);
            EXPECT_EQ(renamed->relativePath, "Work/old");
            EXPECT_EQ(renamed->repoName, "New");
            EXPECT_EQ(renamed->url, "https://github.com/acme/New");
            EXPECT_EQ(renamed->state, RepoState::unsaved(1, 0));
            EXPECT_EQ(renamed->primaryAction(), StoreAction::save) << "never a download";
            EXPECT_EQ(store.fields().notice,
                      "The GitHub repository \"old\" is now called \"New\"; its folder Work/old is shown as New, and "
                      "GitHub still forwards the old address.");
        } else {
            EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "new", "old"}));
            EXPECT_EQ(renamed->state, RepoState::notOnMac());
            EXPECT_EQ(renamed->relativePath, "New");
            const Project *old = find(store, "old");
            ASSERT_NE(old, nullptr);
            EXPECT_TRUE(old->isLocal);
            EXPECT_EQ(old->relativePath, "Work/old");
            EXPECT_EQ(old->state, RepoState::attention("This folder's GitHub repository \"old\" was renamed or "
                                                       "removed, so nothing is sent there. Your files here are safe. "
                                                       "Open it in Claude to point it at the right repository."));
            EXPECT_EQ(store.fields().notice, std::nullopt);
        }
    }
    EXPECT_EQ(kit::git(clone, {"config", "--get", "remote.origin.url"}), "https://github.com/acme/old")
        << "the person's git configuration is left as it is";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshUnlisted,
                         ::testing::Values(UnlistedCase{"Renamed", Unlisted::renamed, true},
                                           UnlistedCase{"Removed", Unlisted::removed, false},
                                           UnlistedCase{"GitHubCannotBeAsked", Unlisted::unreachable, false},
                                           UnlistedCase{"NowAnotherOwners", Unlisted::transferred, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Refresh, ARenamedRepositorysProjectSavesAndPullsThroughTheOldAddress) {
    // Given a clone of "old", renamed "New" on GitHub, we expect Save to publish the work to New
    // and Pull to bring New's commits, through the address GitHub forwards.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "old");
    const fs::path clone = cloneHere("acme", "old", docs() / "old");
    kit::writeFile(clone / "notes.txt", "my work\n");
    github.renameRepo("acme", "old", "New");

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ClaudeSettings claude(store, locks, remote);
    ProjectActions actions(store, locks, cycle, claude);
    QCoro::waitFor(cycle.refresh(true));
    ASSERT_EQ(find(store, "new")->state, RepoState::unsaved(1, 0));

    QCoro::waitFor(actions.perform(StoreAction::save, "new"));
    EXPECT_EQ(find(store, "new")->state, RepoState::upToDate());
    EXPECT_EQ(github.file("acme", "New", "notes.txt"), "my work\n");

    commitOnGitHub("acme", "New", 2);
    QCoro::waitFor(cycle.refresh(true));
    ASSERT_EQ(find(store, "new")->state, RepoState::behind(2));
    QCoro::waitFor(actions.perform(StoreAction::pull, "new"));
    EXPECT_EQ(find(store, "new")->state, RepoState::upToDate());
    EXPECT_TRUE(fs::exists(clone / "remote.txt"));
    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "new"}));
}

TEST_F(Refresh, AClonesRenamedRepositoryWhoseNewNameIsAlsoHereStaysAnAttentionRow) {
    // Given clones of "old" and of "New", the name GitHub gave it, we expect New's project in
    // its own folder and the old clone an attention row that says where New is.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    onGitHub("acme", "old");
    cloneHere("acme", "old", docs() / "old");
    github.renameRepo("acme", "old", "New");
    cloneHere("acme", "New", docs() / "Apps" / "New");

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(true));
    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "new", "old"}));
    EXPECT_EQ(find(store, "new")->relativePath, "Apps/New");
    EXPECT_EQ(find(store, "new")->state, RepoState::upToDate());
    EXPECT_EQ(find(store, "old")->state,
              RepoState::attention("This folder's GitHub repository \"old\" is now called \"New\", which is already in "
                                   "the folder Apps/New, so nothing is sent from this one. Your files here are safe. "
                                   "Open it in Claude to bring its changes across."));
    EXPECT_EQ(find(store, "old")->primaryAction(), std::nullopt);
    EXPECT_EQ(store.fields().notice, std::nullopt);
}
