/*
 * Runs ProjectActions end to end against real git: each test makes clones under a temporary
 * Documents folder, with matching repositories on the GitHub side from the fixture, loads rows
 * into the Store built by storekit::Wired, and waits for an action with QCoro::waitFor. Watch
 * records each row's states in order, and the tests compare them with commits and files on both
 * sides. Save, Sync and Pull cover messages, missing upstreams, conflicts, detached HEADs, folder
 * locks and repeated presses. Download tests add a fake gh and a shared manifest repository, and
 * HeldDownload pauses git's post-checkout hook on a FIFO so the list or owner can change
 * mid-download. Group, Sync all, Check again and row-menu tests follow.
 */
#include "kit/fake_desktop.h"
#include "kit/git_fixture.h"
#include "kit/wait.h"
#include "store/claude_settings.h"
#include "store/list_choices.h"
#include "store/project_actions.h"
#include "store/refresh_cycle.h"
#include "store/store.h"
#include "store_kit.h"
#include "tools/git_sentences.h"
#include "tools/github_manifest.h"
#include "tools/github_owner.h"

#include <QCoroTask>
#include <QTest>

#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using kit::git;
namespace fs = std::filesystem;

namespace {

using storekit::row;
using storekit::Watch;

// A row for a project that is not on this computer: state notOnMac and the third argument false,
// which the tests later read back as isLocal.
Project notHere(const QString &path) { return row(path, RepoState::notOnMac(), false); }

// Only the state varies between callers; clone is left unset, so the tests that need a folder for
// the settings row set it themselves.
ClaudeSettingsRow claudeRow(RepoState state) {
    ClaudeSettingsRow row;
    row.repoName = "claude";
    row.url = "https://github.com/acme/claude";
    row.state = std::move(state);
    return row;
}

// Linear search by key; the result is a copy, so it does not follow later store changes.
std::optional<Project> find(const Store &store, const QString &key) {
    for (const Project &p : store.projects())
        if (p.key == key) return p;
    return std::nullopt;
}

// The settings key is sent to claudeSettings(), any other key to the project list; in both cases
// value() throws std::bad_optional_access if nothing matches, which fails the test.
RepoState stateOf(const Store &store, const QString &key) {
    if (key == Store::claudeKey) return store.claudeSettings().value().state;
    return find(store, key).value().state;
}

// The in-progress state Save shows, reused where a test expects it mid-run or sets it as a row's
// fixed state.
const RepoState saving = RepoState::working("Saving to GitHub…");

} // namespace

class Actions : public kit::RepoTest {
protected:
    // Documents under the temporary home is the projects folder the actions resolve row paths
    // against.
    void SetUp() override {
        RepoTest::SetUp();
        documents = home() / "Documents";
        fs::create_directories(documents);
    }

    /// acme/<name> on GitHub, cloned to <projects folder>/<path>.
    fs::path cloned(const std::string &name, const std::string &path) {
        // Returns the clone's path, which tests use for git commands and file writes.
        return makeProject("acme", name, documents / path);
    }
    // Hash of `what` (a branch name, main by default) in the bare repository
    // github()/acme/<name>.git; equality with the clone's rev-parse HEAD shows a push arrived.
    std::string onGitHub(const std::string &name, const std::string &what = "main") {
        return git(github() / "acme" / (name + ".git"), {"log", "-1", "--format=%H", QString::fromStdString(what)});
    }
    // `format` is a git log placeholder string such as "%s" or "%an <%ae>".
    std::string lastCommitOnGitHub(const std::string &name, const std::string &format) {
        return git(github() / "acme" / (name + ".git"), {"log", "-1", QString::fromStdString("--format=" + format)});
    }

    fs::path documents;
};

TEST_F(Actions, SaveCommitsEverythingAndPushesShowingItsTextsInOrder) {
    // Given a clone with a new file, we expect one commit on GitHub with the app's message and
    // git's author, and the row to go working → checking → up to date.
    const fs::path work = cloned("site", "site");
    kit::writeFile(work / "notes.txt", "notes\n");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::unsaved(1, 0))});
    // Watch starts after setProjects, so the first state it records is the row's starting
    // unsaved(1, 0).
    Watch watch(store);

    QCoro::waitFor(actions.perform(StoreAction::save, "site"));

    EXPECT_EQ(watch.states("site"),
              (std::vector<RepoState>{RepoState::unsaved(1, 0), saving, RepoState::checking(), RepoState::upToDate()}));
    EXPECT_EQ(find(store, "site")->branch, "main");
    EXPECT_EQ(onGitHub("site"), git(work, {"rev-parse", "HEAD"}));
    // The message is built from the store's macName(), so it differs per machine and is compared
    // as built.
    EXPECT_EQ(lastCommitOnGitHub("site", "%s"), ("Saved from " + store.macName() + " with Foldwright").toStdString());
    // The author is the test's git identity, so the app sets no author of its own.
    EXPECT_EQ(lastCommitOnGitHub("site", "%an <%ae>"), "Test Person <test@example.com>");
}

TEST_F(Actions, SaveAndSyncSayWhatTheyLeftOutOnceTheRestIsSent) {
    // Given a clone holding a linked worktree of itself and a new file, we expect the file on
    // GitHub, no pointer to the worktree, and the row to say what was left out.
    const fs::path work = cloned("site", "site");
    // A linked worktree made inside the clone shows up there as an untracked folder wt2 with its
    // own .git, which Save must not record in the commit.
    git(work, {"worktree", "add", "-q", "-b", "other", "wt2"});
    kit::writeFile(work / "notes.txt", "notes\n");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::unsaved(2, 0))});

    QCoro::waitFor(actions.perform(StoreAction::save, "site"));
    // The push succeeds, but the row ends at attention naming wt2 instead of up to date, so the
    // person learns what was not sent.
    EXPECT_EQ(stateOf(store, "site"), RepoState::attention(GitSentences::leftOut({"wt2"}, {}, true)));
    EXPECT_EQ(onGitHub("site"), git(work, {"rev-parse", "HEAD"}));
    // ls-tree over HEAD has no wt2 entry, so no gitlink to the worktree was committed.
    EXPECT_EQ(git(work, {"ls-tree", "-r", "HEAD"}).find("wt2"), std::string::npos);

    kit::writeFile(work / "more.txt", "more\n");
    // Sync after another new file gives the same sentence, so both buttons report what they left
    // out.
    QCoro::waitFor(actions.perform(StoreAction::sync, "site"));
    EXPECT_EQ(stateOf(store, "site"), RepoState::attention(GitSentences::leftOut({"wt2"}, {}, true)));
    EXPECT_EQ(onGitHub("site"), git(work, {"rev-parse", "HEAD"}));
}

TEST_F(Actions, AFolderWhoseNameHoldsATabIsSavedLikeAnyOther) {
    // Given a clone the scan found in a folder named with a tab, we expect Save to work there;
    // the same path taken from elsewhere (a project not on this computer) stays refused.
    const fs::path work = cloned("site", "tab\there");
    kit::writeFile(work / "notes.txt", "notes\n");
    // The row path keeps the tab; key and repoName are then set to "site" so the action looks the
    // row up by a plain key.
    Project site = row("tab\there", RepoState::unsaved(1, 0));
    site.key = site.repoName = "site";
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({site});

    QCoro::waitFor(actions.perform(StoreAction::save, "site"));
    EXPECT_EQ(stateOf(store, "site"), RepoState::upToDate());
    EXPECT_EQ(onGitHub("site"), git(work, {"rev-parse", "HEAD"}));
    // The same row marked not local yields no folder from dir(), so a path with a tab is only used
    // when it came from the scan of this computer.
    site.isLocal = false;
    EXPECT_EQ(site.dir(documents), std::nullopt);
}

TEST_F(Actions, SaveWithoutUpstreamMakesTheBranchOnGitHubAndTracksIt) {
    const fs::path work = cloned("site", "site");
    // A new local branch has no upstream, matching the noUpstream(1) row below.
    git(work, {"checkout", "-q", "-b", "feature"});
    kit::writeFile(work / "feature.txt", "f\n");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::noUpstream(1))});

    QCoro::waitFor(actions.perform(StoreAction::save, "site"));

    EXPECT_EQ(stateOf(store, "site"), RepoState::upToDate());
    EXPECT_EQ(find(store, "site")->branch, "feature");
    EXPECT_EQ(onGitHub("site", "feature"), git(work, {"rev-parse", "HEAD"}));
    // @{u} resolving to origin/feature shows the push also set the branch's tracking.
    EXPECT_EQ(git(work, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"}), "origin/feature");
}

TEST_F(Actions, SaveRefusedBecauseGitHubHasNewerChanges) {
    const fs::path work = cloned("site", "site");
    // The commit is made only on GitHub, so the clone is behind while the row still claims only
    // unsaved work.
    commitOnGitHub("acme", "site");
    const std::string theirs = onGitHub("site");
    kit::writeFile(work / "notes.txt", "notes\n");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::unsaved(1, 0))});
    Watch watch(store);

    QCoro::waitFor(actions.perform(StoreAction::save, "site"));

    // Save commits here, the push is rejected, and after the check the row fails with a sentence
    // pointing to Sync.
    EXPECT_EQ(watch.states("site"), (std::vector<RepoState>{RepoState::unsaved(1, 0), saving, RepoState::checking(),
                                                            RepoState::failed("GitHub has newer changes. Use Sync.")}));
    EXPECT_EQ(onGitHub("site"), theirs);
    // An empty porcelain status shows the local commit was kept even though the push failed.
    EXPECT_EQ(git(work, {"status", "--porcelain"}), "") << "the work is committed here";
}

TEST_F(Actions, SyncOnAConflictLeavesNothingHalfDone) {
    const fs::path work = cloned("site", "site");
    // Both sides change README.md, so the rebase inside Sync stops on a conflict.
    commitOnGitHub("acme", "site", 1, "README.md");
    const std::string theirs = onGitHub("site");
    kit::writeFile(work / "README.md", "mine\n");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::both(1, 1, 0))});
    Watch watch(store);

    QCoro::waitFor(actions.perform(StoreAction::sync, "site"));

    EXPECT_EQ(watch.states("site"),
              (std::vector<RepoState>{RepoState::both(1, 1, 0), RepoState::working("Syncing…"), RepoState::checking(),
                                      RepoState::failed(GitSentences::syncConflict)}));
    EXPECT_EQ(GitSentences::syncConflict,
              "The same files changed here and on GitHub. Your work is saved on this computer. "
              "Open the project in Claude to merge it.");
    // Neither rebase-merge nor rebase-apply remains, so the stopped rebase was undone; the local
    // commit and its "mine" content stay as they were.
    EXPECT_FALSE(fs::exists(work / ".git/rebase-merge"));
    EXPECT_FALSE(fs::exists(work / ".git/rebase-apply"));
    EXPECT_EQ(onGitHub("site"), theirs);
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}),
              ("Saved from " + store.macName() + " with Foldwright").toStdString());
    EXPECT_EQ(kit::readFile(work / "README.md"), "mine\n");
}

// Runs the same detached-HEAD test once for Save and once for Sync.
class ActionsOnNoBranch : public Actions, public ::testing::WithParamInterface<StoreAction> {};

TEST_P(ActionsOnNoBranch, CommitNothingAndTheRowKeepsItsAttention) {
    // Given a row that still offers its button although the clone's HEAD is detached now, we
    // expect no commit here or on GitHub and the row back at the attention the check finds, not
    // a failure.
    const fs::path work = cloned("site", "site");
    // Detaching after the clone is made leaves the row's unsaved state stale, so the action itself
    // must notice there is no branch.
    git(work, {"checkout", "-q", "--detach"});
    kit::writeFile(work / "notes.txt", "notes\n");
    const std::string here = git(work, {"rev-parse", "HEAD"});
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::unsaved(1, 0))});

    QCoro::waitFor(actions.perform(GetParam(), "site"));

    // The row shows attention with notOnBranch rather than a failure, and HEAD is the same here
    // and on GitHub, so nothing was committed or pushed.
    EXPECT_EQ(stateOf(store, "site"), RepoState::attention(GitSentences::notOnBranch));
    EXPECT_EQ(git(work, {"rev-parse", "HEAD"}), here);
    EXPECT_EQ(onGitHub("site"), here);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ActionsOnNoBranch, ::testing::Values(StoreAction::save, StoreAction::sync),
                         [](const auto &info) {
                             // Instances are named Save and Sync instead of by index.
                             return std::string(info.param == StoreAction::save ? "Save" : "Sync");
                         });

TEST_F(Actions, SyncTakesInGitHubsChangesAndSendsOurs) {
    const fs::path work = cloned("site", "site");
    commitOnGitHub("acme", "site");
    kit::writeFile(work / "notes.txt", "notes\n");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::both(1, 1, 0))});

    QCoro::waitFor(actions.perform(StoreAction::sync, "site"));

    EXPECT_EQ(stateOf(store, "site"), RepoState::upToDate());
    EXPECT_EQ(onGitHub("site"), git(work, {"rev-parse", "HEAD"}));
    // The file arriving in the working tree shows GitHub's commit was taken in, not only the ref
    // moved.
    EXPECT_TRUE(fs::exists(work / "remote.txt"));
}

TEST_F(Actions, PullBringsTheProjectUpToDate) {
    const fs::path work = cloned("site", "site");
    commitOnGitHub("acme", "site", 2);
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::behind(2))});
    Watch watch(store);

    QCoro::waitFor(actions.perform(StoreAction::pull, "site"));

    // Pull has its own working text, and ends up to date once the check runs.
    EXPECT_EQ(watch.states("site"),
              (std::vector<RepoState>{RepoState::behind(2), RepoState::working("Pulling from GitHub…"),
                                      RepoState::checking(), RepoState::upToDate()}));
    EXPECT_EQ(git(work, {"rev-parse", "HEAD"}), onGitHub("site"));
}

TEST_F(Actions, AFailedPullShowsGitsSentence) {
    const fs::path work = cloned("site", "site");
    // GitHub changes README.md while the local copy has an uncommitted edit to it, so the pull
    // refuses and the row shows git's sentence for that case.
    commitOnGitHub("acme", "site", 1, "README.md");
    kit::writeFile(work / "README.md", "mine\n");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::both(1, 1, 0))});

    QCoro::waitFor(actions.perform(StoreAction::pull, "site"));

    EXPECT_EQ(stateOf(store, "site"), RepoState::failed(GitSentences::pullWouldOverwrite));
}

TEST_F(Actions, TwoSavesStartedTogetherMakeOneCommit) {
    // Given two presses of Save before the first has finished, we expect the second to find the
    // row working and do nothing.
    const fs::path work = cloned("site", "site");
    kit::writeFile(work / "notes.txt", "notes\n");
    const std::string before = onGitHub("site");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::unsaved(1, 0))});

    // Both tasks start before either is awaited; the first has already set the row to saving, so
    // the second sees a working row and ends at once.
    QCoro::Task<> first = actions.perform(StoreAction::save, "site");
    QCoro::Task<> second = actions.perform(StoreAction::save, "site");
    QCoro::waitFor(second);
    // Still saving after the second task ended, so the first is not done yet.
    EXPECT_EQ(stateOf(store, "site"), saving) << "the second press returned at once";
    QCoro::waitFor(first);

    EXPECT_EQ(stateOf(store, "site"), RepoState::upToDate());
    // A count of 1 between the old GitHub hash and HEAD shows exactly one commit was made.
    EXPECT_EQ(git(work, {"rev-list", "--count", QString::fromStdString(before) + "..HEAD"}), "1");
    EXPECT_EQ(onGitHub("site"), git(work, {"rev-parse", "HEAD"}));
}

TEST_F(Actions, AnActionWaitsForAStatusCheckOfTheSameFolder) {
    // Given a status check working in the folder (holding git's index lock), we expect Save to
    // wait for its turn instead of failing on index.lock.
    const fs::path work = cloned("site", "site");
    kit::writeFile(work / "notes.txt", "notes\n");
    const std::string before = onGitHub("site");
    storekit::Wired wired;
    Store &store = wired.store;
    FolderLocks &locks = wired.locks;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("site", RepoState::unsaved(1, 0))});

    // The test takes the folder's lock the way a status check would, and writes index.lock so any
    // git command run now would fail.
    FolderLocks::Guard check = QCoro::waitFor(locks.acquire(work));
    kit::writeFile(work / ".git/index.lock", "");
    QCoro::Task<> save = actions.perform(StoreAction::save, "site");
    // Save has already marked the row, but waits on the lock before running git.
    EXPECT_EQ(stateOf(store, "site"), saving);

    fs::remove(work / ".git/index.lock");
    // Releasing hands the lock straight to the waiting save, so busy() stays true with no gap for
    // another caller.
    check.release();
    EXPECT_TRUE(locks.busy(work)) << "the save was waiting, and the folder went straight to it";
    QCoro::waitFor(save);
    EXPECT_EQ(stateOf(store, "site"), RepoState::upToDate());
    EXPECT_NE(onGitHub("site"), before);
    EXPECT_FALSE(locks.busy(work));
}

TEST_F(Actions, AnUnknownKeyOrAWorkingRowIsLeftAlone) {
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    // The row is already working; a pull on it and a pull on a key not in the list must both
    // return without one Store::changed signal.
    store.setProjects({row("site", RepoState::working("Saving to GitHub…"))});
    int changes = 0;
    QObject::connect(&store, &Store::changed, [&] { ++changes; });
    QCoro::waitFor(actions.perform(StoreAction::pull, "site"));
    QCoro::waitFor(actions.perform(StoreAction::pull, "gone"));
    EXPECT_EQ(changes, 0);
}

// Downloads.

class Download : public Actions {
protected:
    // Every Download test runs with a fake gh signed in as alice and owner acme; forgetting the
    // manifest repository before and after keeps one test's cached repository from reaching the
    // next.
    void SetUp() override {
        Actions::SetUp();
        installFakeGh();
        github = fakeGitHub();
        github.signIn("alice", 42);
        ASSERT_TRUE(GitHub::setOwner(QString("acme")));
        GitHub::forgetManifestRepo();
    }
    void TearDown() override {
        GitHub::forgetManifestRepo();
        Actions::TearDown();
    }
    // Starts empty; SetUp replaces it with fakeGitHub().
    kit::FakeGitHub github{{}, {}};
};

TEST_F(Download, IntoTheProjectsFolderRecordingTheLocation) {
    // Given a project on GitHub that no manifest lists, we expect it cloned to its place in the
    // projects folder, marked local, and its place added to the shared manifest.
    makeGitHubRepo("acme", "site");
    // The manifest already lists notes, so the result can show site added beside it and notes
    // kept.
    github.addRepo("acme", "foldwright-sync",
                   {.files = {{"projects.json", R"({"projects": {"notes": "notes"}, "version": 1})"}}});
    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    ProjectActions &actions = wired.actions;
    // Reading the manifest first gives the refresh cycle the copy the download later updates.
    cycle.setManifest(QCoro::waitFor(GitHub::readManifest(GitHub::org())));
    ASSERT_TRUE(cycle.manifest());
    // The remote entry supplies the clone address and main as the default branch.
    remote.byName["site"] = RemoteRepo{"site", false, "https://github.com/acme/site", RemoteRepo::Branch{"main"}};
    Project site = notHere("Work/site");
    site.defaultBranch = "main";
    store.setProjects({site});
    Watch watch(store);

    QCoro::waitFor(actions.perform(StoreAction::download, "site"));

    EXPECT_EQ(watch.states("site"), (std::vector<RepoState>{RepoState::notOnMac(), RepoState::working("Downloading…"),
                                                            RepoState::checking(), RepoState::upToDate()}));
    EXPECT_TRUE(find(store, "site")->isLocal);
    EXPECT_EQ(find(store, "site")->branch, "main");
    EXPECT_EQ(kit::readFile(documents / "Work/site/README.md"), "# site\n");

    // projects.json is read back from the manifest repository, and decoding it shows notes kept
    // and site recorded at Work/site.
    const std::string stored = github.file("acme", "foldwright-sync", "projects.json").value_or("");
    EXPECT_EQ(Manifest::decode(QByteArray::fromStdString(stored))->projects,
              (std::map<QString, QString>{{"notes", "notes"}, {"site", "Work/site"}}));
    // The manifest commit names the project and this computer's macName().
    EXPECT_EQ(git(github.repoPath("acme", "foldwright-sync"), {"log", "-1", "--format=%s"}),
              ("Add site (from " + store.macName() + ")").toStdString());
    // The cycle's in-memory manifest gets the same entry, not only the copy on GitHub.
    EXPECT_EQ(cycle.manifest()->manifest.projects.at("site"), "Work/site");
}

TEST_F(Download, AProjectDroppedWhileItDownloadsIsNotRecorded) {
    makeGitHubRepo("acme", "site");
    github.addRepo("acme", "foldwright-sync", {.files = {{"projects.json", R"({"projects": {}, "version": 1})"}}});
    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    ProjectActions &actions = wired.actions;
    cycle.setManifest(QCoro::waitFor(GitHub::readManifest(GitHub::org())));
    // No default branch is given for this remote entry.
    remote.byName["site"] = RemoteRepo{"site", false, "https://github.com/acme/site", std::nullopt};
    store.setProjects({notHere("site")});

    QCoro::Task<> download = actions.perform(StoreAction::download, "site");
    // Emptying the list while the download runs: when it ends, the project is not put back and the
    // manifest keeps its single starting commit.
    store.setProjects({});
    QCoro::waitFor(download);

    EXPECT_TRUE(store.projects().empty());
    EXPECT_TRUE(cycle.manifest()->manifest.projects.empty());
    EXPECT_EQ(github.commitCount("acme", "foldwright-sync"), 1);
}

TEST_F(Download, AFailedDownloadShowsGitsSentence) {
    // A folder at the target that already holds a .git and another file makes the download fail
    // with alreadyOtherProject, and the row stays not local.
    fs::create_directories(documents / "site/.git");
    kit::writeFile(documents / "site/other.txt", "x\n");
    makeGitHubRepo("acme", "site");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({notHere("site")});

    QCoro::waitFor(actions.perform(StoreAction::download, "site"));

    EXPECT_EQ(stateOf(store, "site"), RepoState::failed(GitSentences::alreadyOtherProject));
    EXPECT_FALSE(find(store, "site")->isLocal);
}

class DownloadOutside : public Actions, public ::testing::WithParamInterface<const char *> {};

TEST_P(DownloadOutside, OnlyIntoAFolderInsideTheProjectsFolder) {
    // Given a stored place that leads out of the projects folder, we expect no git command and a
    // failed row.
    makeGitHubRepo("acme", "site");
    const fs::path outside = root() / "outside";
    fs::create_directories(outside);
    // Documents/Linked is a symlink to a folder outside, so "Linked/site" escapes through the link
    // while "../site" and "/site" escape by their path.
    fs::create_directory_symlink(outside, documents / "Linked");
    Project site = notHere(GetParam());
    site.key = "site";
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({site});

    QCoro::waitFor(actions.perform(StoreAction::download, "site"));

    EXPECT_EQ(stateOf(store, "site"),
              RepoState::failed("This project's folder is outside your projects folder. Nothing was done."));
    // The outside folder stays empty and root()/site never appears, so no clone ran anywhere.
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(root() / "site"));
    EXPECT_FALSE(find(store, "site")->isLocal);
}

INSTANTIATE_TEST_SUITE_P(Places, DownloadOutside, ::testing::Values("Linked/site", "../site", "/site"),
                         [](const auto &info) { return std::to_string(info.index); });

/// A Download held in git's post-checkout hook until the test lets it go: the hook, for the one
/// folder it is given, marks that it runs and then waits for a line on a pipe.
class HeldDownload : public storekit::GitHubTest {
protected:
    // The hook is installed for every repository through global core.hooksPath; it compares pwd
    // -P, the resolved path, with the target and exits at once anywhere else, so other clones in
    // the test are not held.
    void holdCheckoutIn(const fs::path &target) {
        const fs::path hooks = root() / "hooks";
        started = root() / "hook-started";
        pipe = root() / "hook-pipe";
        // Mode 0600 FIFO; the hook's read blocks on it until a writer sends a line.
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
        // Adds owner read, write and execute so git will run the hook.
        fs::permissions(hooks / "post-checkout", fs::perms::owner_all, fs::perm_options::add);
        kit::git(home(), {"config", "--global", "core.hooksPath", QString::fromStdString(hooks.string())});
    }
    /// Lets the held hook end.
    void release() {
        // Opening for writing succeeds once the hook holds the reading end.
        int fd = -1;
        // With O_NONBLOCK, opening a FIFO for writing fails until some process has it open for
        // reading, so polling open for up to 120 seconds waits for the hook to reach its read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                                    120000));
        // One line is enough to end the hook's single read.
        EXPECT_EQ(::write(fd, "go\n", 3), 3);
        ::close(fd);
    }
    /// Starts a Download of `key` and waits until git holds it in the hook.
    QCoro::Task<> downloadHeld(ProjectActions &actions, const QString &key) {
        QCoro::Task<> task = actions.perform(StoreAction::download, key);
        // The hook creates `started` once it runs in the target; the task is returned unawaited so
        // the test can change things while git is held.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(started); }, 120000));
        return task;
    }

    fs::path started;
    fs::path pipe;
};

TEST_F(HeldDownload, ADownloadThatEndsAfterTheProjectsFolderChangedChangesNothingInTheNewList) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "site");
    manifestOnGitHub("acme", "{\"projects\":{},\"version\":1}");
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    ListChoices &choices = wired.choices;
    ProjectActions &actions = wired.actions;
    // The refresh builds the list from acme's empty manifest, where site is on GitHub but not on
    // this computer.
    QCoro::waitFor(cycle.refresh(false));
    ASSERT_EQ(find(store, "site")->state, RepoState::notOnMac());
    holdCheckoutIn(docs() / "site");

    QCoro::Task<> download = downloadHeld(actions, "site");
    fs::create_directories(home() / "Projects");
    // The projects folder changes while the clone is held; settle lets the new list form, and the
    // snapshot and commit count taken next are what must not move.
    choices.useProjectsFolder(home() / "Projects");
    settle(store);
    const std::vector<Project> newList = store.projects();
    ASSERT_NE(find(store, "site"), nullptr);
    ASSERT_EQ(find(store, "site")->state, RepoState::notOnMac());
    const int commits = github.commitCount("acme", "foldwright-sync");

    release();
    QCoro::waitFor(download);
    // The clone finishes in the old Documents folder, but neither the new list nor the manifest
    // takes it in.
    EXPECT_TRUE(fs::exists(docs() / "site" / "README.md")) << "the download ended where it began";
    EXPECT_EQ(store.projects(), newList);
    EXPECT_EQ(github.commitCount("acme", "foldwright-sync"), commits) << "no location recorded";
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"), "{\"projects\":{},\"version\":1}");
}

TEST_F(HeldDownload, ADownloadThatEndsAfterTheOwnerChangedReachesNeitherTheNewListNorItsManifest) {
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "site");
    makeGitHubRepo("beta", "site");
    manifestOnGitHub("acme", "{\"projects\":{},\"version\":1}");
    manifestOnGitHub("beta", "{\"projects\":{},\"version\":1}");
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    ListChoices &choices = wired.choices;
    ProjectActions &actions = wired.actions;
    QCoro::waitFor(cycle.refresh(false));
    ASSERT_EQ(find(store, "site")->state, RepoState::notOnMac());
    holdCheckoutIn(docs() / "site");

    QCoro::Task<> download = downloadHeld(actions, "site");
    // Switching owner while the clone is held; the new list's site row points at beta's
    // repository.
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
    // Neither beta's nor acme's manifest gained an entry.
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"), "{\"projects\":{},\"version\":1}");
}

TEST_F(HeldDownload, AGroupsDownloadsStopWhenTheListTheyBelongToIsGone) {
    // Given a group of two projects not on this computer whose first download is held when the
    // person picks another projects folder, we expect the second download never to start.
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "api");
    makeGitHubRepo("acme", "app");
    manifestOnGitHub("acme", "{\"projects\":{\"api\":\"Web/api\",\"app\":\"Web/app\"},\"version\":1}");
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    ListChoices &choices = wired.choices;
    ProjectActions &actions = wired.actions;
    QCoro::waitFor(cycle.refresh(false));
    std::optional<ProjectGroup> web;
    // The Web group comes from the manifest paths Web/api and Web/app among the rows not on this
    // computer.
    for (const Store::Row &row : store.notOnMacRows())
        if (row.asGroup() && row.asGroup()->name == "Web") web = *row.asGroup();
    ASSERT_TRUE(web);
    holdCheckoutIn(docs() / "Web" / "api");

    // Downloading the group starts api first; the wait ends once api's checkout is held in the
    // hook.
    QCoro::Task<> downloads = actions.perform(*web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(started); }, 120000));
    fs::create_directories(home() / "Projects");
    choices.useProjectsFolder(home() / "Projects");
    settle(store);
    release();
    QCoro::waitFor(downloads);

    EXPECT_TRUE(fs::exists(docs() / "Web" / "api" / "README.md"));
    // app was never cloned, into either the old or the new projects folder.
    EXPECT_FALSE(fs::exists(docs() / "Web" / "app"));
    EXPECT_FALSE(fs::exists(home() / "Projects" / "Web"));
}

// Groups, Sync all and Check again.

TEST_F(Actions, AGroupMissingHereDownloadsEachPartInTurn) {
    makeGitHubRepo("acme", "a");
    makeGitHubRepo("acme", "b");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({notHere("Work/a"), notHere("Work/b")});
    Watch watch(store);

    // Watch.started lists the keys that went to working, in order, and mostWorking of 1 shows the
    // two downloads never overlapped.
    QCoro::waitFor(actions.perform(ProjectGroup{"Work", store.projects()}));

    EXPECT_EQ(watch.started, (QStringList{"a", "b"}));
    EXPECT_EQ(watch.mostWorking, 1);
    EXPECT_TRUE(fs::exists(documents / "Work/a/README.md"));
    EXPECT_TRUE(fs::exists(documents / "Work/b/README.md"));
    EXPECT_EQ(stateOf(store, "a"), RepoState::upToDate());
    EXPECT_EQ(stateOf(store, "b"), RepoState::upToDate());
}

TEST_F(Actions, AGroupHereActsOnlyOnThePartsThatNeedIt) {
    // Given a group with a part behind, one up to date, one failed and one not here, we expect
    // only the pull; the missing part is not downloaded.
    cloned("a", "Work/a");
    cloned("b", "Work/b");
    cloned("c", "Work/c");
    makeGitHubRepo("acme", "d");
    commitOnGitHub("acme", "a");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    // Only the behind row needs anything: b is up to date, c keeps its failure, and the missing d
    // is not downloaded from a group that is here.
    store.setProjects({row("Work/a", RepoState::behind(1)), row("Work/b", RepoState::upToDate()),
                       row("Work/c", RepoState::failed("No.")), notHere("Work/d")});
    Watch watch(store);

    QCoro::waitFor(actions.perform(ProjectGroup{"Work", store.projects()}));

    EXPECT_EQ(watch.started, QStringList{"a"});
    EXPECT_EQ(stateOf(store, "a"), RepoState::upToDate());
    EXPECT_EQ(stateOf(store, "c"), RepoState::failed("No."));
    EXPECT_FALSE(fs::exists(documents / "Work/d"));
}

TEST_F(Actions, SyncAllBringsEveryRowUpToDateOneAtATimeAndNeverDownloads) {
    const fs::path a = cloned("a", "a");
    cloned("b", "b");
    cloned("c", "c");
    makeGitHubRepo("acme", "e");
    kit::writeFile(a / "notes.txt", "notes\n");
    commitOnGitHub("acme", "b");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setProjects({row("a", RepoState::unsaved(1, 0)), row("b", RepoState::behind(1)),
                       row("c", RepoState::attention("Look.")), row("d", RepoState::failed("No.")), notHere("e")});
    store.setClaudeSettings(claudeRow(RepoState::unsaved(1, 0)));
    Watch watch(store);
    std::vector<bool> bulk;
    // bulk records bulkRunning at each change signal; a first true and a last false show the flag
    // spans the whole run.
    QObject::connect(&store, &Store::changed, [&] { bulk.push_back(store.fields().bulkRunning); });

    QCoro::Task<> all = actions.syncAll();
    EXPECT_TRUE(store.fields().bulkRunning);
    // A second syncAll while the first runs returns at once and leaves the flag set.
    QCoro::waitFor(actions.syncAll()); // a second one returns at once
    EXPECT_TRUE(store.fields().bulkRunning);
    QCoro::waitFor(all);

    EXPECT_FALSE(store.fields().bulkRunning);
    // The Claude-settings row's turn goes to its own service, which says it syncs.
    const std::vector<RepoState> settings = watch.states(Store::claudeKey);
    ASSERT_GE(settings.size(), 2u);
    EXPECT_EQ(settings[1], RepoState::working("Syncing Claude settings…"));
    // Only a and b were acted on, one at a time; c's attention, d's failure and the missing e are
    // left alone.
    EXPECT_EQ(watch.started, (QStringList{"a", "b"}));
    EXPECT_EQ(watch.mostWorking, 1);
    EXPECT_EQ(stateOf(store, "a"), RepoState::upToDate());
    EXPECT_EQ(stateOf(store, "b"), RepoState::upToDate());
    EXPECT_EQ(stateOf(store, "c"), RepoState::attention("Look."));
    EXPECT_EQ(stateOf(store, "d"), RepoState::failed("No."));
    EXPECT_FALSE(fs::exists(documents / "e"));
    ASSERT_GE(bulk.size(), 2u);
    EXPECT_TRUE(bulk.front());
    EXPECT_FALSE(bulk.back());
}

TEST_F(Actions, CheckAgainFetchesAFreshStateForALocalRowNoActionOwns) {
    cloned("a", "Work/a");
    cloned("b", "Work/b");
    commitOnGitHub("acme", "a");
    commitOnGitHub("acme", "b", 2);
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    // a is failed and may be checked, b is owned by a running save, c is not on this computer.
    store.setProjects({row("Work/a", RepoState::failed("No.")), row("Work/b", saving), notHere("Work/c")});
    Watch watch(store);

    QCoro::waitFor(actions.recheck(QString("a")));
    // A check shows checking, then the fresh state, behind(1) after one commit on GitHub.
    EXPECT_EQ(watch.states("a"),
              (std::vector<RepoState>{RepoState::failed("No."), RepoState::checking(), RepoState::behind(1)}));

    QCoro::waitFor(actions.recheck(QString("b")));
    QCoro::waitFor(actions.recheck(QString("c")));
    // The saving row and the missing row are both left as they were.
    EXPECT_EQ(stateOf(store, "b"), saving);
    EXPECT_EQ(stateOf(store, "c"), RepoState::notOnMac());

    // Once b is no longer saving, checking the group reaches it and finds behind(2); c is still
    // skipped.
    store.setState(RepoState::failed("No."), "b");
    QCoro::waitFor(actions.recheck(ProjectGroup{"Work", store.projects()}));
    EXPECT_EQ(stateOf(store, "b"), RepoState::behind(2));
    EXPECT_EQ(stateOf(store, "c"), RepoState::notOnMac());
}

TEST_F(Actions, CheckAgainOnTheClaudeRowLooksAtItsClone) {
    ClaudeSettingsRow settings = claudeRow(RepoState::failed("No."));
    // The settings clone lives outside the projects folder, so the check must use its own path.
    settings.clone = cloned("claude", "elsewhere/claude");
    commitOnGitHub("acme", "claude");
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    store.setClaudeSettings(settings);
    Watch watch(store);

    QCoro::waitFor(actions.recheck(Store::claudeKey));
    EXPECT_EQ(watch.states(Store::claudeKey),
              (std::vector<RepoState>{RepoState::failed("No."), RepoState::checking(), RepoState::behind(1)}));
    EXPECT_EQ(store.claudeSettings()->branch, "main");

    // notOnMac means there is no clone to look at, so the check leaves the row as it is.
    store.setState(RepoState::notOnMac(), Store::claudeKey);
    QCoro::waitFor(actions.recheck(Store::claudeKey));
    EXPECT_EQ(stateOf(store, Store::claudeKey), RepoState::notOnMac()) << "not set up: nothing to check";
}

// The row menus.

TEST_F(Actions, ToggleExpandedTwiceLeavesTheGroupsAsTheyWere) {
    storekit::Wired wired;
    Store &store = wired.store;
    ProjectActions &actions = wired.actions;
    // Group keys are "group:" followed by the group name, as the expected sets show.
    store.set(&StoreFields::expandedGroups, {"group:Other"});
    const ProjectGroup work{"Work", {}};
    actions.toggleExpanded(work);
    EXPECT_EQ(store.fields().expandedGroups, (std::set<QString>{"group:Other", "group:Work"}));
    actions.toggleExpanded(work);
    EXPECT_EQ(store.fields().expandedGroups, std::set<QString>{"group:Other"});
}

TEST_F(Actions, ShowInFinderRevealsOnlyAFolderInsideTheProjectsFolder) {
    // FakeDesktop collects the folders revealed and addresses opened, so nothing reaches the real
    // desktop.
    kit::FakeDesktop desktop;
    storekit::Wired wired;
    ProjectActions &actions = wired.actions;
    actions.showInFinder(row("Work/site", RepoState::upToDate()));
    // "../site" leads out of Documents, so it is not revealed.
    actions.showInFinder(row("../site", RepoState::upToDate()));
    EXPECT_EQ(desktop.revealed, std::vector<fs::path>{documents / "Work/site"});

    // The settings clone lives outside the projects folder.
    ClaudeSettingsRow settings = claudeRow(RepoState::upToDate());
    settings.clone = home() / ".foldwright-claude";
    actions.showInFinder(settings);
    EXPECT_EQ(desktop.revealed, (std::vector<fs::path>{documents / "Work/site", home() / ".foldwright-claude"}));
}

// One address to try: name labels the test instance, and opened says whether the address should
// reach the desktop.
struct AddressCase {
    const char *name;
    const char *url;
    bool opened;
};

class OpenOnGitHub : public kit::TempHome, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(OpenOnGitHub, OnlyAnHttpsAddressIsOpened) {
    kit::FakeDesktop desktop;
    storekit::Wired wired;
    ProjectActions &actions = wired.actions;
    Project p = row("site", RepoState::upToDate());
    p.url = GetParam().url;
    // A project row and a settings row get the same address, so both are opened or neither.
    actions.openOnGitHub(p);
    ClaudeSettingsRow settings = claudeRow(RepoState::upToDate());
    settings.url = GetParam().url;
    actions.openOnGitHub(settings);
    if (GetParam().opened)
        EXPECT_EQ(desktop.opened, (std::vector<QUrl>{QUrl(GetParam().url), QUrl(GetParam().url)}));
    else
        EXPECT_TRUE(desktop.opened.empty());
}

// Only an https address with a host and a valid form opens; an empty string, other schemes, a
// missing host, and a host with a space are all refused.
INSTANTIATE_TEST_SUITE_P(Addresses, OpenOnGitHub,
                         ::testing::Values(AddressCase{"https", "https://github.com/acme/site", true},
                                           AddressCase{"empty", "", false},
                                           AddressCase{"http", "http://github.com/acme/site", false},
                                           AddressCase{"file", "file:///etc/passwd", false},
                                           AddressCase{"script", "javascript:alert(1)", false},
                                           AddressCase{"noHost", "https:///acme/site", false},
                                           AddressCase{"invalid", "https://git hub.com/acme", false}),
                         [](const auto &info) { return std::string(info.param.name); });
