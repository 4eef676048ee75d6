// The refresh cycle against the fake GitHub tool and real clones of bare repositories.

#include "kit/git_fixture.h"
#include "kit/wait.h"
#include "platform/defaults.h"
#include "platform/projects_folder.h"
#include "store/claude_settings.h"
#include "store/list_choices.h"
#include "store/loose_folders.h"
#include "store/refresh_cycle.h"
#include "store/scanner.h"
#include "store/status_report.h"
#include "store/store.h"
#include "store_kit.h"
#include "tools/git_sentences.h"
#include "tools/github.h"
#include "tools/github_manifest.h"
#include "tools/github_owner.h"

#include <stdexcept>

namespace fs = std::filesystem;
using storekit::keys;

namespace {

// The notice a refresh sets when GitHub's list cannot be read. Later tests compare against it
// alone, or with other sentences added after a space.
const QString offline = "Can't reach GitHub right now. Showing what's on this computer.";

/// This computer's git, except that `git --version` answers `check`.
class GitAs final : public GitProbes {
public:
    // checkGit returns the stored check on every call, while status still uses this computer's
    // git. A test can then present missing or old git without changing what is installed.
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
    // Only std::runtime_error counts as a throw here; any other exception leaves the task and
    // fails the test.
    try {
        co_await cycle->refresh(false);
    } catch (const std::runtime_error &) {
        co_return true;
    }
    co_return false;
}

class Refresh : public storekit::GitHubTest {};

TEST_F(Refresh, SignedOutEmptiesTheListAndKeepsTheRest) {
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    // These fields are set before the refresh so the test can tell what a signed-out refresh
    // clears (the projects and the settings row) from what it keeps (the owner prompt, the
    // accounts and the loose folders).
    store.set(&StoreFields::needsOwner, true);
    store.set(&StoreFields::accounts, {GitHub::Account{"ann", true}});
    store.set(&StoreFields::looseFolders, {LooseFolder{}});
    store.setProjects({Project{}});
    store.setClaudeSettings(ClaudeSettingsRow());

    // The fake tool has no sign-in here, so the refresh ends in the signed-out state.
    QCoro::waitFor(cycle.refresh());

    EXPECT_EQ(store.fields().auth, Store::Auth::signedOut());
    EXPECT_TRUE(store.projects().empty());
    EXPECT_FALSE(store.claudeSettings().has_value());
    EXPECT_TRUE(store.fields().needsOwner);
    EXPECT_EQ(store.fields().accounts.size(), 1u);
    EXPECT_EQ(store.fields().looseFolders.size(), 1u);
    // Even a refresh that stops early at sign-out clears refreshing and records when it checked.
    EXPECT_FALSE(store.fields().refreshing);
    EXPECT_TRUE(store.fields().lastChecked.has_value());
    EXPECT_FALSE(store.fields().gitMissing);
}

TEST_F(Refresh, SignedOutBecauseOfGhItselfSaysWhyInTheCardAndTheReport) {
    // Given gh 2.4 (Ubuntu 22.04's), which logs in but has no `auth token`, or no gh at all, we
    // expect the refresh to end signed out with the reason the sign-in card and `--status` give;
    // once a gh that serves is signed in, the reason goes.
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    github.signIn("alice");
    // The fake tool reports a version below what the app needs, so sign-in fails and the reason is
    // recorded.
    github.setVersion("2.4.0");
    QCoro::waitFor(cycle.refresh());
    const QString tooOld =
        "The GitHub CLI (gh) on this computer is too old (version 2.4.0). Foldwright needs 2.17 or newer.";
    EXPECT_EQ(store.fields().auth, Store::Auth::signedOut());
    EXPECT_EQ(store.fields().ghProblem, tooOld);
    // The report's first line gives the sign-in state, and the reason follows directly on the
    // second line.
    EXPECT_EQ(StatusReport(store).report().split(u'\n').mid(0, 2), (QStringList{"Signed in: signedOut", tooOld}));

    // Removing the fake tool's program file switches the reason to the missing-tool text.
    fs::remove(home() / ".local/bin/gh");
    QCoro::waitFor(cycle.refresh());
    EXPECT_EQ(store.fields().ghProblem, QString::fromUtf8(GitHub::missingToolText));

    // An upgrade: another program file in the same place.
    fs::copy_file(FOLDWRIGHT_FAKE_GH, home() / ".local/bin/gh");
    // Copying the fake tool back and raising its version lets sign-in succeed, and the stored
    // reason is then cleared.
    github.setVersion("2.40.0");
    QCoro::waitFor(cycle.refresh());
    EXPECT_EQ(store.fields().auth, Store::Auth::signedIn("alice"));
    EXPECT_EQ(store.fields().ghProblem, std::nullopt);
}

TEST_F(Refresh, WithoutAnOwnerItOffersTheAccounts) {
    // No owner is chosen yet. After sign-in, the refresh offers the person's own account first,
    // then each organisation in order, and empties the project list, the settings row and the
    // loose folders until a choice is made.
    github.signIn("alice", 7, "Alice A.");
    github.setOrgs({"acme", "tools-team"});
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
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
    // With no owner there is nothing to count, so the report ends with the account choice and zero
    // rows needing action.
    EXPECT_EQ(StatusReport(store).report(),
              "Signed in: signedIn(\"alice\")\nGitHub reachable\n\n"
              "Choose where projects live: alice (own account), acme, tools-team\n\nNeeds action: 0");
}

// Describes one way git can be unusable: what checkGit answers, the version text expected in
// oldGit, and the report's second line.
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
    // Only the version check differs from this computer's git, so the stop can come only from that
    // check.
    GitAs git(GetParam().check);
    storekit::Wired wired(git);
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    // The owner prompt and a kept project are seeded first, to show that a git stop clears the
    // prompt but leaves the project list as it was.
    store.set(&StoreFields::needsOwner, true);
    Project kept;
    kept.key = "kept";
    store.setProjects({kept});

    QCoro::waitFor(cycle.refresh());

    EXPECT_TRUE(store.fields().gitMissing);
    EXPECT_EQ(store.fields().oldGit, GetParam().oldGit);
    EXPECT_FALSE(store.fields().needsOwner);
    ASSERT_EQ(store.projects().size(), 1u) << "the list is left as it was";
    // Zero list calls proves the refresh stopped before asking GitHub for the repositories.
    EXPECT_EQ(callsStartingWith({"repo", "list"}), 0);
    EXPECT_TRUE(store.fields().lastChecked.has_value());
    EXPECT_FALSE(store.fields().refreshing);
    EXPECT_EQ(StatusReport(store).report().split(u'\n')[1], GetParam().reportLine);
    // A notice takes the report's second line ahead of the git sentence.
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
    // Both checks should pass: exactly the minimum version, and a git that runs but names no
    // version. Each pass builds its own Wired, so the list is asked for twice in total.
    for (const Tools::GitCheck &check : {Tools::GitCheck{true, ToolVersion{2, 31, 0}}, Tools::GitCheck{true, {}}}) {
        GitAs git(check);
        storekit::Wired wired(git);
        Store &store = wired.store;
        RefreshCycle &cycle = wired.cycle;
        // Set first to show that a usable git clears it.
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
    // An unreadable user reply still counts as signed in, under the name "GitHub", with no user
    // stored.
    github.setUserReply("not json");
    GitHub::setOwner(QString("acme"));
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;

    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().auth, Store::Auth::signedIn("GitHub"));
    EXPECT_EQ(store.user(), std::nullopt);

    // The fake tool now answers with user id 9. The next refresh reads the user, and the one after
    // it reuses what was read. That makes two user calls in all: the failed one and the good one.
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
    makeGitHubRepo("acme", "Site");
    makeGitHubRepo("acme", "blog");
    // The extra arguments make "old" the archived repository, which the listing must leave out.
    makeGitHubRepo("acme", "old", false, true);
    makeGitHubRepo("acme", "mobile");
    // mobile has no clone here, so its location can only come from the manifest.
    manifestOnGitHub("acme", "{\"projects\":{\"mobile\":\"Apps/mobile\"},\"version\":1}");
    cloneFromGitHub("acme", "Site", docs() / "Work" / "site");
    cloneFromGitHub("acme", "blog", docs() / "blog");
    cloneFromGitHub("acme", "old", docs() / "old");
    // Two commits land on GitHub after the clone. blog can only read behind(2) if the refresh
    // fetched.
    commitOnGitHub("acme", "blog", 2);

    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    QCoro::waitFor(cycle.refresh(true));

    // The settings key comes first, then the projects in the order shown. site's key is the
    // lowercased repository name, while repoName keeps "Site".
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

    // The manifest keeps mobile's entry, adds the two clones' locations with keys sorted, and is
    // written with two-space indentation.
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"),
              "{\n  \"projects\": {\n    \"blog\": \"blog\",\n    \"mobile\": \"Apps/mobile\",\n"
              "    \"site\": \"Work/site\"\n  },\n  \"version\": 1\n}");
    const std::string message = kit::git(github.repoPath("acme", "foldwright-sync"), {"log", "-1", "--format=%s"});
    // One commit records both additions, and its message names this computer.
    EXPECT_EQ(message, "Add blog, site (from " + store.macName().toStdString() + ")");
    ASSERT_TRUE(cycle.manifest().has_value());
    EXPECT_EQ(cycle.manifest()->manifest.projects.size(), 3u);

    // A second refresh with nothing new to record must not add another write.
    const int writes = callsStartingWith({"api", "-X", "PUT"});
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(callsStartingWith({"api", "-X", "PUT"}), writes) << "nothing new to record";
}

TEST_F(Refresh, OfNamesThatDifferOnlyInCaseTheFirstListedIsKept) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    // A canned list with two names equal but for case, and one archived repository with no default
    // branch. failWhen with exit 0 serves it as the reply to every repo list call.
    const std::string list = R"([
        {"name": "Site", "isArchived": false, "url": "https://github.com/acme/Site", "defaultBranchRef": {"name": "main"}},
        {"name": "site", "isArchived": false, "url": "https://github.com/acme/site", "defaultBranchRef": {"name": "dev"}},
        {"name": "gone", "isArchived": true, "url": "https://github.com/acme/gone", "defaultBranchRef": null}
    ])";
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 0, .out = list});
    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    QCoro::waitFor(cycle.refresh(false));
    // Only the first-listed of the pair is kept under the lowercased key, with its default branch
    // "main" rather than the second's "dev". The archived entry is dropped.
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
    makeGitHubRepo("acme", "Site");
    const std::string list = R"([
        {"name": "Site", "isArchived": false, "url": "https://github.com/acme/Site", "defaultBranchRef": {"name": "main"}},
        {"name": "site", "isArchived": false, "url": "https://github.com/acme/site", "defaultBranchRef": {"name": "main"}}
    ])";
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 0, .out = list});
    cloneFromGitHub("acme", "Site", docs() / "Site");
    // Three clones of Site: one in Site and a plain second copy. The third has its origin
    // rewritten to spell "site", and only that one is named in the notice.
    cloneFromGitHub("acme", "Site", docs() / "Old" / "Copy");
    const fs::path other = cloneFromGitHub("acme", "Site", docs() / "Old" / "site");
    kit::git(other, {"remote", "set-url", "origin", "https://github.com/acme/site.git"});

    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    QCoro::waitFor(cycle.refresh(false));

    ASSERT_EQ(keys(store), (QStringList{Store::claudeKey, "site"}));
    EXPECT_EQ(find(store, "site")->relativePath, "Site");
    // One sentence names the pair on GitHub; the next names the clone left out and where the kept
    // one is.
    EXPECT_EQ(store.fields().notice,
              "GitHub has both Site and site, which Foldwright can't tell apart because the names differ only in "
              "capital letters; it shows only Site. Rename one of them on GitHub to see both. The folder Old/site is "
              "not listed: it holds site, which Foldwright can't tell apart from Site (in the folder Site) because "
              "the names differ only in capital letters.");

    github.clearFailures();
    // With the canned list cleared and the odd clone gone, the next refresh drops the notice.
    fs::remove_all(other);
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().notice, std::nullopt) << "said while it holds, not after";
}

TEST_F(Refresh, AFolderMovedWhileGitHubsListIsReadIsFoundWhereItIs) {
    // Given a project moved into another folder after the refresh began and before GitHub's list
    // was in, we expect it listed where it is now, checked there, and that place recorded.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "blog");
    manifestOnGitHub("acme", "{\"projects\":{},\"version\":1}");
    cloneFromGitHub("acme", "blog", docs() / "blog");

    /// Moves the project as the refresh learns where the Claude settings live, after GitHub's list.
    class MovedMeanwhile final : public ClaudeSettingsRefresh {
    public:
        explicit MovedMeanwhile(fs::path docs) : docs_(std::move(docs)) {}
        QCoro::Task<std::optional<RemoteRepo>> findClaudeRemote(std::map<QString, RemoteRepo>) override {
            fs::create_directories(docs_ / "Work");
            fs::rename(docs_ / "blog", docs_ / "Work" / "blog");
            co_return std::nullopt;
        }
        // The other two hooks do nothing, so the move is the only effect this object has.
        QCoro::Task<QStringList> linkClaude() override { co_return QStringList(); }
        QCoro::Task<> autoSyncClaudeSettings() override { co_return; }

    private:
        fs::path docs_;
    };
    MovedMeanwhile steps(docs());
    // Only the settings hook is replaced; Wired fills the other hooks itself.
    storekit::Wired wired(GitProbes::system(), {.claude = &steps});
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    QCoro::waitFor(cycle.refresh(false));

    ASSERT_NE(find(store, "blog"), nullptr);
    EXPECT_TRUE(find(store, "blog")->isLocal);
    EXPECT_EQ(find(store, "blog")->relativePath, "Work/blog");
    EXPECT_EQ(find(store, "blog")->state, RepoState::upToDate());
    // A count of zero shows that the moved clone is not left as a row needing action.
    EXPECT_EQ(store.needsCount(), 0);
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"),
              "{\n  \"projects\": {\n    \"blog\": \"Work/blog\"\n  },\n  \"version\": 1\n}");
}

TEST_F(Refresh, AManifestOfANewerVersionKeepsWhatThisOneDoesNotKnow) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "blog");
    // Version 2 and a "zones" key this code does not use. The write has to keep both while adding
    // blog.
    manifestOnGitHub("acme", R"({"projects":{},"version":2,"zones":{"laptop":["blog"]}})");
    cloneFromGitHub("acme", "blog", docs() / "blog");
    storekit::Wired wired;
    RefreshCycle &cycle = wired.cycle;
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"),
              "{\n  \"projects\": {\n    \"blog\": \"blog\"\n  },\n  \"version\": 2,\n"
              "  \"zones\": {\n    \"laptop\": [\n      \"blog\"\n    ]\n  }\n}");
}

TEST_F(Refresh, OfflineItShowsWhatIsHereWithoutFetching) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeProject("acme", "blog", docs() / "blog");
    commitOnGitHub("acme", "blog", 1);
    // Every repo list call now fails with exit 1 and HTTP 502, which the refresh treats as GitHub
    // being out of reach.
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 1, .err = "HTTP 502"});

    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    QCoro::waitFor(cycle.refresh(true));

    ASSERT_EQ(keys(store), (QStringList{Store::claudeKey, "blog"}));
    const Project &blog = store.projects()[0];
    EXPECT_EQ(blog.repoName, "blog");
    EXPECT_EQ(blog.url, "https://github.com/acme/blog");
    // The commit made on GitHub is not seen, because no fetch happens while offline.
    EXPECT_EQ(blog.state, RepoState::upToDate()) << "no fetch while GitHub is out of reach";
    EXPECT_EQ(store.fields().notice, offline);
    EXPECT_TRUE(remote.byName.empty());
    // An offline refresh records no network check and makes no manifest read.
    EXPECT_FALSE(cycle.lastNetworkCheck().has_value());
    EXPECT_EQ(callsStartingWith({"api", "repos/acme/foldwright-sync/contents/projects.json"}), 0);

    github.clearFailures();
    // Back online, the same full refresh fetches and finds the waiting commit.
    QCoro::waitFor(cycle.refresh(true));
    EXPECT_EQ(store.fields().notice, std::nullopt);
    EXPECT_EQ(store.projects()[0].state, RepoState::behind(1));
    const auto listed = remote.byName;
    const auto manifest = cycle.manifest();

    // A later failure must keep the last good remote list and manifest rather than empty them.
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 1, .err = "HTTP 502"});
    QCoro::waitFor(cycle.refresh(true));
    EXPECT_EQ(store.fields().notice, offline);
    EXPECT_EQ(remote.byName, listed) << "what the last answer said stays";
    EXPECT_EQ(cycle.manifest(), manifest);
}

TEST_F(Refresh, HooksRunInTheirPlaces) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "blog");
    makeGitHubRepo("acme", "foldwright-claude");
    cloneFromGitHub("acme", "blog", docs() / "blog");

    /// Notes each step as the refresh takes it.
    class Logged final : public ClaudeSettingsRefresh,
                         public ClaudeHearing,
                         public LooseFolderListing,
                         public UpdateCheck {
    public:
        // Picks the settings repository out of GitHub's list by name, which the cycle then keeps
        // as remote.claude.
        QCoro::Task<std::optional<RemoteRepo>> findClaudeRemote(std::map<QString, RemoteRepo> remote) override {
            steps << "find";
            auto it = remote.find("foldwright-claude");
            std::optional<RemoteRepo> found;
            if (it != remote.end()) found = it->second;
            co_return found;
        }
        QCoro::Task<QStringList> linkClaude() override {
            steps << "link";
            // Two notes, which the cycle joins with a space into the notice.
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
    // The same object fills each of the four hook slots, so every step lands in one log.
    storekit::Wired wired(GitProbes::system(), {&log, &log, &log, &log});
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;

    QCoro::waitFor(cycle.refresh(false));
    kit::runPosted(); // the loose folders' scan starts on a later turn
    // Online the order is find, link, replay, sync, updates, with the loose-folder pass last. The
    // scan it receives maps only blog, since the settings repository has no clone here.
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
    // Offline the cycle skips find and reuses the last settings remote. It also skips sync and the
    // loose-folder pass, but still links, replays and checks for updates.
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
            // The co_return after the throw makes this function a coroutine, so the exception is
            // kept in the task and rethrown where the cycle awaits it.
            throw std::runtime_error("boom");
            co_return QStringList();
        }
        QCoro::Task<> autoSyncClaudeSettings() override { co_return; }
    };
    Throwing throwing;
    storekit::Wired wired(GitProbes::system(), {.claude = &throwing});
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    // The exception reaches the caller, yet refreshing is still cleared.
    EXPECT_TRUE(QCoro::waitFor(refreshThrows(&cycle)));
    EXPECT_FALSE(store.fields().refreshing);
}

TEST_F(Refresh, ASecondRefreshInTheSameTurnReturnsAtOnce) {
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    // The first refresh sets refreshing before it first suspends. A second refresh started in the
    // same turn is already finished and checks nothing.
    QCoro::Task<> first = cycle.refresh();
    EXPECT_TRUE(store.fields().refreshing);
    QCoro::Task<> second = cycle.refresh();
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(store.fields().lastChecked.has_value());
    QCoro::waitFor(first);
    EXPECT_TRUE(store.fields().lastChecked.has_value());
    // In demo mode a refresh does nothing, so lastChecked keeps its value.
    store.set(&StoreFields::demo, true);
    const auto checked = store.fields().lastChecked;
    QCoro::waitFor(cycle.refresh());
    EXPECT_EQ(store.fields().lastChecked, checked) << "demo mode: nothing happens";
}

TEST_F(Refresh, ARefreshAskedForWhileOneRunsRunsOnceMoreAfterIt) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    // The first repo list call is held for half a second; times = 1 limits the delay to that one
    // call. This leaves room to ask for refreshes while one runs.
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 0.5, .times = 1});
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    QCoro::Task<> running = cycle.refresh(false);
    ASSERT_TRUE(kit::waitUntil([&] { return callsStartingWith({"repo", "list"}) == 1; }));
    // A quick request and then a full one, both asked during the run, must lead to a single
    // follow-up refresh.
    cycle.requestRefresh(false);
    cycle.requestRefresh(true);
    QCoro::waitFor(running);
    // Waits for the follow-up refresh that was queued while the first was running.
    settle(store);
    EXPECT_EQ(callsStartingWith({"repo", "list"}), 2) << "one more refresh, not two";
}

TEST_F(Refresh, AFormerOwnersListNeverReachesTheNewOwner) {
    // Given a refresh for owner "old" waiting on GitHub's list when the person picks "acme", we
    // expect none of old's projects in the list and none of its keys in acme's manifest.
    github.signIn("alice");
    GitHub::setOwner(QString("old"));
    makeGitHubRepo("old", "legacy");
    makeGitHubRepo("acme", "site");
    manifestOnGitHub("old", "{\"projects\":{},\"version\":1}");
    manifestOnGitHub("acme", "{\"projects\":{},\"version\":1}");
    cloneFromGitHub("old", "legacy", docs() / "legacy");
    cloneFromGitHub("acme", "site", docs() / "site");
    // Only old's list call is delayed, so the owner can be changed while that call waits.
    github.failWhen(
        {.args = {"repo", "list", "old"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 0.5, .times = 1});

    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    ListChoices &choices = wired.choices;
    QCoro::Task<> running = cycle.refresh(true);
    ASSERT_TRUE(kit::waitUntil([&] { return callsStartingWith({"repo", "list", "old"}) == 1; }));
    // The owner changes while old's list is still in flight, so the running refresh must discard
    // what it gets.
    choices.chooseOwner("acme");
    QCoro::waitFor(running);
    // Right after the old refresh ends, the list is empty: its results were dropped rather than
    // shown under acme.
    EXPECT_TRUE(keys(store).empty()) << "the old list was dropped";
    // Lets the refresh that the owner choice started run to its end.
    settle(store);

    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "site"}));
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"),
              "{\n  \"projects\": {\n    \"site\": \"site\"\n  },\n  \"version\": 1\n}");
    // old's manifest is still the compact text it was seeded with, so nothing was written to it.
    EXPECT_EQ(github.file("old", "foldwright-sync", "projects.json"), "{\"projects\":{},\"version\":1}");
}

TEST_F(Refresh, AManifestWrittenForTheFormerOwnerIsNotKeptForTheNewOne) {
    // Given the former owner's manifest being written when the person picks another owner whose
    // manifest cannot be read, we expect no manifest held rather than the former owner's.
    github.signIn("alice");
    GitHub::setOwner(QString("old"));
    makeGitHubRepo("old", "legacy");
    makeGitHubRepo("acme", "site");
    manifestOnGitHub("old", "{\"projects\":{},\"version\":1}");
    cloneFromGitHub("old", "legacy", docs() / "legacy");
    // The first manifest write, made for old, is held for half a second. acme's manifest read
    // fails with HTTP 500.
    github.failWhen(
        {.args = {"api", "-X", "PUT"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 0.5, .times = 1});
    github.failWhen(
        {.args = {"api", "repos/acme/foldwright-sync/contents/projects.json"}, .exit = 1, .err = "HTTP 500"});

    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    ListChoices &choices = wired.choices;
    QCoro::Task<> running = cycle.refresh(false);
    ASSERT_TRUE(kit::waitUntil([&] { return callsStartingWith({"api", "-X", "PUT"}) == 1; }));
    choices.chooseOwner("acme");
    QCoro::waitFor(running);
    settle(store);

    // The held write still lands in old's repository. The cycle, though, keeps no manifest,
    // because acme's could not be read.
    EXPECT_EQ(github.file("old", "foldwright-sync", "projects.json"),
              "{\n  \"projects\": {\n    \"legacy\": \"legacy\"\n  },\n  \"version\": 1\n}");
    EXPECT_FALSE(cycle.manifest().has_value());
    EXPECT_EQ(store.fields().auth, Store::Auth::signedIn("alice"));
}

TEST_F(Refresh, AFormerFoldersScanNeverReachesTheNewFolder) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "alpha");
    makeGitHubRepo("acme", "beta");
    cloneFromGitHub("acme", "alpha", docs() / "alpha");
    cloneFromGitHub("acme", "beta", home() / "Code" / "Beta");
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 0.5, .times = 1});
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    ListChoices &choices = wired.choices;
    QCoro::Task<> running = cycle.refresh(true);
    ASSERT_TRUE(kit::waitUntil([&] { return callsStartingWith({"repo", "list"}) == 1; }));

    // The projects folder changes while the list call waits. The cycle must rescan under Code
    // rather than use the Documents scan.
    choices.useProjectsFolder(home() / "Code");
    QCoro::waitFor(running);
    settle(store);

    EXPECT_EQ(ProjectsFolder::path(), home() / "Code");
    ASSERT_NE(find(store, "alpha"), nullptr);
    // alpha's clone exists only under Documents, so under Code it is not on this computer. Beta's
    // clone is found with its folder spelled as on disk.
    EXPECT_FALSE(find(store, "alpha")->isLocal);
    EXPECT_EQ(find(store, "alpha")->state, RepoState::notOnMac());
    ASSERT_NE(find(store, "beta"), nullptr);
    EXPECT_TRUE(find(store, "beta")->isLocal);
    EXPECT_EQ(find(store, "beta")->relativePath, "Beta");
    EXPECT_EQ(find(store, "beta")->state, RepoState::upToDate());
}

TEST_F(Refresh, SettingsEditedByHandDuringARefreshDoNotMixIntoIt) {
    // Given acme's blog and another owner's site cloned here, and a refresh for acme during which
    // the settings file names another owner (once GitHub's list is in) and another projects folder
    // (once the scan is done), as a person with an editor could: no choice, so no new generation.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "blog");
    makeGitHubRepo("other", "site");
    cloneFromGitHub("acme", "blog", docs() / "blog");
    cloneFromGitHub("other", "site", docs() / "site");
    fs::create_directories(home() / "Elsewhere");

    // These edits go straight to the settings, not through ListChoices. The running refresh
    // therefore has to keep using the owner and folder it started with.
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
    storekit::Wired wired(GitProbes::system(), {.claude = &edits});
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    QCoro::waitFor(cycle.refresh(false));

    // Then the whole refresh speaks of acme and the folder it began with: acme's clone is found
    // and checked where it is, and nothing of the other owner's is listed or written.
    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "blog"}));
    const Project *blog = find(store, "blog");
    ASSERT_NE(blog, nullptr);
    EXPECT_TRUE(blog->isLocal);
    EXPECT_EQ(blog->state, RepoState::upToDate());
    // No call to the fake tool may carry the other owner's name in any argument.
    for (const kit::GhCall &call : github.calls())
        for (const std::string &arg : call.args)
            EXPECT_EQ(arg.find("other"), std::string::npos) << arg;
}

TEST_F(Refresh, TheQuickRefreshOnlyRechecksWhileGitHubsAnswerIsFresh) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeProject("acme", "blog", docs() / "blog");
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    QCoro::waitFor(cycle.refresh(false));
    const auto checked = store.fields().lastChecked;
    const int lists = callsStartingWith({"repo", "list"});

    // A check 299 seconds old is still fresh. quickRefresh only rechecks the local state, which
    // picks up the new untracked file, and leaves lastChecked and the list calls as they were.
    cycle.setLastNetworkCheck(QDateTime::currentDateTime().addSecs(-299));
    kit::writeFile(docs() / "blog" / "new.txt", "x\n");
    QCoro::waitFor(cycle.quickRefresh());
    EXPECT_EQ(callsStartingWith({"repo", "list"}), lists);
    EXPECT_EQ(store.projects()[0].state, RepoState::unsaved(1, 0));
    EXPECT_EQ(store.fields().lastChecked, checked);
    EXPECT_FALSE(store.fields().refreshing);

    // At 300 seconds the answer is stale, so quickRefresh runs a full refresh and lists once more.
    cycle.setLastNetworkCheck(QDateTime::currentDateTime().addSecs(-300));
    QCoro::waitFor(cycle.quickRefresh());
    EXPECT_EQ(callsStartingWith({"repo", "list"}), lists + 1);

    // Once signed out, quickRefresh does nothing at all.
    store.set(&StoreFields::auth, Store::Auth::signedOut());
    QCoro::waitFor(cycle.quickRefresh());
    EXPECT_EQ(callsStartingWith({"repo", "list"}), lists + 1) << "signed out: nothing";
}

TEST_F(Refresh, AProjectsFolderThatCannotBeListedIsNamedInTheNotice) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "site");
    fs::remove(docs());
    // A plain file where the projects folder should be makes listing it fail with "not a folder".
    kit::writeFile(docs(), "a file where the folder should be\n");
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().notice,
              "Foldwright can't look inside your projects folder ~/Documents (it is not a folder), so "
              "it can't tell which projects are on this computer.");

    fs::remove(docs());
    fs::create_directories(docs());
    QCoro::waitFor(cycle.refresh(false));
    // The next refresh that can list the folder drops the notice.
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
    makeGitHubRepo("acme", "site");
    Deaf deaf;
    storekit::Wired wired(GitProbes::system(), {.hearing = &deaf});
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;

    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().notice, "Auto-save can't hear Claude Code.");
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 1, .err = "HTTP 502"});
    QCoro::waitFor(cycle.refresh(false));
    // Offline, the hearing sentence follows the offline sentence, joined by a space.
    EXPECT_EQ(store.fields().notice, offline + " Auto-save can't hear Claude Code.");

    deaf.problem.reset();
    QCoro::waitFor(cycle.refresh(false));
    EXPECT_EQ(store.fields().notice, offline);
    // Three refreshes give three asks, whether online or not.
    EXPECT_EQ(deaf.asked, 3);
}

TEST_F(Refresh, AProjectWhoseGitDataCannotBeReadIsAnAttentionRowNotALooseFolder) {
    // Given a clone whose git configuration cannot be read (a folder stands in its place, which
    // root cannot read either), we expect its project on this computer with an attention
    // sentence (its git data is damaged), and no loose folder for it.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "site");
    makeGitHubRepo("acme", "blog");
    const fs::path clone = cloneFromGitHub("acme", "site", docs() / "Site");
    fs::remove(clone / ".git" / "config");
    // A directory in place of .git/config makes git unable to read the clone's configuration.
    fs::create_directories(clone / ".git" / "config");
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    LooseFolders &loose = wired.loose;
    QCoro::waitFor(cycle.refresh(false));
    const ListScope scope = store.scope();
    // The loose-folder pass runs directly on a fresh scan of the store's scope, so the test need
    // not wait for the posted scan.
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

TEST_F(Refresh, ASettingsFileThatCannotBeUsedIsSaidAtOnce) {
    // Given a settings file that is not JSON, we expect the notice to say so before any refresh
    // and before any change, and the file to stay as it is.
    kit::writeFile(Defaults::file(), "{\"owner\": \"acme\",}\n");
    storekit::Wired wired;
    Store &store = wired.store;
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
    makeProject("acme", "site", docs() / "Site");
    // "/" as the projects folder stands for a setting that must give way to the default folder.
    Defaults::set("projectsFolder", "/");
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    LooseFolders &loose = wired.loose;
    QCoro::waitFor(cycle.refresh(false));
    const ListScope scope = store.scope();
    QCoro::waitFor(
        loose.refreshLooseFolders(scope, kit::aside([&] { return Scanner::scan(scope.folder, scope.owner); })));

    ASSERT_NE(find(store, "site"), nullptr);
    EXPECT_TRUE(find(store, "site")->isLocal);
    EXPECT_EQ(find(store, "site")->relativePath, "Site");
    // No loose folders means nothing at the top of the disk was offered.
    EXPECT_TRUE(store.fields().looseFolders.empty());
    EXPECT_EQ(store.fields().notice,
              "Your settings file names \"/\" as the projects folder, which Foldwright can't use, so it uses "
              "~/Documents instead. Pick a folder inside your home folder, like Documents or a Projects folder.");
}

TEST_F(Refresh, AHomeAndAProjectsFolderWhoseNamesAreNotUtf8FindTheirClones) {
    // Given a home folder and a chosen projects folder named in Latin-1, we expect their clones
    // found on this computer and checked there, with no second tree made anywhere.
    const fs::path oddHome = root() / "h\xe9me";
    // Both the home folder and the config folder point under the non-UTF-8 name, so the settings
    // file lives there too.
    setEnv("HOME", oddHome.string());
    setEnv("XDG_CONFIG_HOME", (oddHome / ".config").string());
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "site");
    makeGitHubRepo("acme", "blog");
    cloneFromGitHub("acme", "site", oddHome / "Documents" / "Site");
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    ListChoices &choices = wired.choices;
    QCoro::waitFor(cycle.refresh(false));
    ASSERT_NE(find(store, "site"), nullptr);
    EXPECT_TRUE(find(store, "site")->isLocal);
    EXPECT_EQ(find(store, "site")->state, RepoState::upToDate());

    const fs::path oddFolder = oddHome / "Proj\xe9kte";
    cloneFromGitHub("acme", "blog", oddFolder / "blog");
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
    const fs::path seed = makeProject("elsewhere", "seed", root() / "seed");
    // Thirty copies of one clone, each with its origin pointed at its own name under acme, give
    // thirty distinct local projects without cloning thirty times.
    for (int i = 0; i < 30; ++i) {
        const std::string name = "p" + std::to_string(i);
        fs::copy(seed, docs() / name, fs::copy_options::recursive);
        kit::git(docs() / name,
                 {"remote", "set-url", "origin", QString::fromStdString("https://github.com/acme/" + name)});
    }
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    // opens() counts reads of the settings file, so the difference covers the refresh and the
    // report together.
    const std::uint64_t before = Defaults::shared().opens();
    QCoro::waitFor(cycle.refresh(false));
    const QString report = StatusReport(store).report();
    EXPECT_LE(Defaults::shared().opens() - before, 2u);
    // Thirty-one HERE lines: one for each of the thirty projects and one for the settings row.
    EXPECT_EQ(report.count("\nHERE "), 31) << "the thirty projects and the settings row were all read";
}

} // namespace

/// How GitHub came to lack "old", the repository a clone here names, and whether the clone is
/// then the project of the owner's "New".
enum class Unlisted { renamed, removed, unreachable, transferred };
// how picks the way "old" leaves GitHub's list. shownAsNew is the expected outcome, and only the
// plain rename makes the clone New's project.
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
    makeGitHubRepo("acme", "old");
    const fs::path clone = cloneFromGitHub("acme", "old", docs() / "Work" / "old");
    kit::writeFile(clone / "notes.txt", "not saved yet\n");
    // Both the rename and the unreachable case rename the repository. The unreachable case then
    // fails the lookup of "old", so the rename cannot be learned.
    if (c.how == Unlisted::renamed || c.how == Unlisted::unreachable) github.renameRepo("acme", "old", "New");
    if (c.how == Unlisted::unreachable)
        github.failWhen({.args = {"api", "repos/acme/old"}, .exit = 1, .err = "gh: Server Error (HTTP 502)\n"});
    // Deleting "old" and making an unrelated New gives a list with New but no link from "old" to
    // it.
    if (c.how == Unlisted::removed) {
        fs::remove_all(github.repoPath("acme", "old"));
        makeGitHubRepo("acme", "New");
    }
    // "old" moves to another owner as New, while acme gets an unrelated New of its own.
    if (c.how == Unlisted::transferred) {
        github.renameRepo("acme", "old", "New", "elsewhere");
        makeGitHubRepo("acme", "New");
    }

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    // Both passes must see the same result, so the outcome does not depend on anything left over
    // from the first.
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
    // The cycle shows the clone as New without rewriting its origin URL.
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
    makeGitHubRepo("acme", "old");
    const fs::path clone = cloneFromGitHub("acme", "old", docs() / "old");
    kit::writeFile(clone / "notes.txt", "my work\n");
    github.renameRepo("acme", "old", "New");

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    ClaudeSettings claude(store, locks, remote);
    // Save and Pull run through the same store, locks and cycle that the refresh fills.
    ProjectActions actions(store, locks, cycle, claude);
    QCoro::waitFor(cycle.refresh(true));
    ASSERT_EQ(find(store, "new")->state, RepoState::unsaved(1, 0));

    // Save on key "new" pushes through the clone's old address, which the fake GitHub forwards to
    // New.
    QCoro::waitFor(actions.perform(StoreAction::save, "new"));
    EXPECT_EQ(find(store, "new")->state, RepoState::upToDate());
    EXPECT_EQ(github.file("acme", "New", "notes.txt"), "my work\n");

    commitOnGitHub("acme", "New", 2);
    QCoro::waitFor(cycle.refresh(true));
    ASSERT_EQ(find(store, "new")->state, RepoState::behind(2));
    QCoro::waitFor(actions.perform(StoreAction::pull, "new"));
    EXPECT_EQ(find(store, "new")->state, RepoState::upToDate());
    // remote.txt appearing in the clone shows that the pull brought New's commits.
    EXPECT_TRUE(fs::exists(clone / "remote.txt"));
    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "new"}));
}

TEST_F(Refresh, AClonesRenamedRepositoryWhoseNewNameIsAlsoHereStaysAnAttentionRow) {
    // Given clones of "old" and of "New", the name GitHub gave it, we expect New's project in
    // its own folder and the old clone an attention row that says where New is.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "old");
    cloneFromGitHub("acme", "old", docs() / "old");
    github.renameRepo("acme", "old", "New");
    // A second clone of New itself, in Apps/New, so the new name is already taken on this
    // computer.
    cloneFromGitHub("acme", "New", docs() / "Apps" / "New");

    Store store;
    FolderLocks locks;
    RemoteRepos remote;
    RefreshCycle cycle(store, locks, remote);
    QCoro::waitFor(cycle.refresh(true));
    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "new", "old"}));
    EXPECT_EQ(find(store, "new")->relativePath, "Apps/New");
    EXPECT_EQ(find(store, "new")->state, RepoState::upToDate());
    // The attention sentence names the folder holding New, and the row offers no action.
    EXPECT_EQ(find(store, "old")->state,
              RepoState::attention("This folder's GitHub repository \"old\" is now called \"New\", which is already in "
                                   "the folder Apps/New, so nothing is sent from this one. Your files here are safe. "
                                   "Open it in Claude to bring its changes across."));
    EXPECT_EQ(find(store, "old")->primaryAction(), std::nullopt);
    EXPECT_EQ(store.fields().notice, std::nullopt);
}
