/*
 * Tests Git::status and Git::credentialArgs against real git repositories built by the RepoTest
 * fixture. Each status case puts a clone into some state (edits, local commits, commits added on
 * the GitHub side, in-progress markers, a detached head, folders without upstream) and compares
 * the LocalStatus it gets back, or only its state. The credential cases put a gh program on the
 * search path under awkward home folders, then run `git credential fill` with the returned options
 * to check that git reaches gh and gets the token.
 */
#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/shell.h"
#include "tools/tools.h"

#include <QCoroTask>

using kit::git;

namespace {

// The one attention sentence expected for every in-progress marker and for a merge left
// conflicted.
const QString halfDone = "A merge was left half-done. Open this project in Claude to finish it.";
const QString notOnBranch = "Not on a branch. Open this project in Claude to sort it out.";

// Blocks on the coroutine. Without fetch only refs already present count, so commits on GitHub
// stay invisible until a call with fetch set to true.
LocalStatus statusOf(const std::filesystem::path &folder, bool fetch = false) {
    return QCoro::waitFor(Git::status(folder, fetch));
}

} // namespace

class GitStatus : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        // Every status case starts from a clone of acme/site on main that tracks its GitHub copy.
        work = makeProject("acme", "site", home() / "Projects/site");
    }
    std::filesystem::path work;
};

TEST_F(GitStatus, CleanCloneIsUpToDateOnItsBranch) {
    // LocalStatus compares state, branch name and the offline flag together.
    EXPECT_EQ(statusOf(work), (LocalStatus{RepoState::upToDate(), "main", false}));
    EXPECT_EQ(statusOf(work, true), (LocalStatus{RepoState::upToDate(), "main", false}));
}

TEST_F(GitStatus, CountsChangedFilesAndUnpushedCommits) {
    kit::writeFile(work / "a.txt", "new\n");
    kit::writeFile(work / "README.md", "changed\n");
    // One new and one edited file give 2 changed files and 0 commits; once committed, that is 0
    // files and 1 unpushed commit.
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(2, 0));
    git(work, {"add", "-A"});
    git(work, {"commit", "-qm", "local"});
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(0, 1));
}

TEST_F(GitStatus, NewFilesCountEvenWhereTheRepositoryHidesThem) {
    // A person's config may hide untracked files from `git status`; Save would still take them.
    git(work, {"config", "status.showUntrackedFiles", "no"});
    // Left untracked so the count has to come from outside the hidden `git status` view.
    kit::writeFile(work / "new.txt", "new\n");
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(1, 0));
}

TEST_F(GitStatus, NewCommitsOnGitHubShowAfterAFetch) {
    commitOnGitHub("acme", "site", 3);
    EXPECT_EQ(statusOf(work).state, RepoState::upToDate()) << "without a fetch only the local view counts";
    EXPECT_EQ(statusOf(work, true), (LocalStatus{RepoState::behind(3), "main", false}));
    kit::writeFile(work / "mine.txt", "x\n");
    // both(behind, files, commits): 3 behind with 1 unsaved file, then 3 behind with 1 unpushed
    // commit after the commit.
    EXPECT_EQ(statusOf(work).state, RepoState::both(3, 1, 0));
    git(work, {"add", "-A"});
    git(work, {"commit", "-qm", "mine"});
    EXPECT_EQ(statusOf(work).state, RepoState::both(3, 0, 1));
}

TEST_F(GitStatus, AFailedFetchIsOfflineAndKeepsTheLastView) {
    commitOnGitHub("acme", "site", 1);
    EXPECT_EQ(statusOf(work, true).state, RepoState::behind(1));
    // Renaming the owner folder makes the remote unreachable, so the fetch fails. The status then
    // keeps behind(1) from the refs of the last fetch and sets offline. A check without fetch
    // never reports offline.
    std::filesystem::rename(github() / "acme", github() / "gone");
    const LocalStatus offline = statusOf(work, true);
    EXPECT_TRUE(offline.offline);
    EXPECT_EQ(offline.state, RepoState::behind(1));
    EXPECT_FALSE(statusOf(work, false).offline);
}

class GitStatusMarker : public GitStatus, public ::testing::WithParamInterface<const char *> {};

TEST_P(GitStatusMarker, HalfDoneWorkNeedsAPersonWhateverElseIsTrue) {
    kit::writeFile(work / "dirty.txt", "x\n");
    commitOnGitHub("acme", "site", 1);
    const std::string marker = GetParam();
    // rebase-merge and rebase-apply are directories; the other markers are files holding a commit
    // id, so HEAD's id is written into them.
    if (marker.find("rebase") != std::string::npos)
        std::filesystem::create_directories(work / ".git" / marker);
    else
        kit::writeFile(work / ".git" / marker, git(work, {"rev-parse", "HEAD"}) + "\n");

    // The clone is dirty and behind at the same time, yet the marker wins: the state is attention
    // and no branch is reported.
    const LocalStatus status = statusOf(work, true);
    EXPECT_EQ(status, (LocalStatus{RepoState::attention(halfDone), std::nullopt, false}));
    // The fetch still ran first.
    EXPECT_EQ(git(work, {"rev-list", "--count", "HEAD..origin/main"}), "1");
}

TEST_P(GitStatusMarker, MarkersAreFoundThroughAGitFile) {
    const auto linked = home() / "Projects/linked";
    // A linked worktree's .git is a file that points elsewhere, so markers are found only if
    // Git::gitDirectory follows that file.
    git(work, {"worktree", "add", "-q", "-b", "side", QString::fromStdString(linked.string())});
    ASSERT_TRUE(std::filesystem::is_regular_file(linked / ".git"));
    const auto gitDir = Git::gitDirectory(linked);
    ASSERT_TRUE(std::filesystem::is_directory(gitDir)) << gitDir;
    kit::writeFile(gitDir / GetParam(), "x\n");
    EXPECT_EQ(statusOf(linked).state, RepoState::attention(halfDone));
}

INSTANTIATE_TEST_SUITE_P(Markers, GitStatusMarker,
                         ::testing::Values("MERGE_HEAD", "rebase-merge", "rebase-apply", "CHERRY_PICK_HEAD",
                                           "REVERT_HEAD"),
                         [](const auto &info) {
                             // Builds readable test names from the markers with '-' and '_'
                             // removed, e.g. "rebase-merge" becomes "rebasemerge".
                             std::string name = info.param;
                             std::erase(name, '-');
                             std::erase(name, '_');
                             return name;
                         });

TEST_F(GitStatus, ARealConflictIsHalfDone) {
    // The same README.md is changed here and on GitHub, so the merge stops on a conflict and
    // leaves MERGE_HEAD behind.
    commitFile(work, "README.md", "mine\n", "mine");
    commitOnGitHub("acme", "site", 1, "README.md");
    git(work, {"fetch", "-q"});
    EXPECT_FALSE(kit::runNow("/usr/bin/git", {"merge", "origin/main"}, work).ok());
    EXPECT_EQ(statusOf(work).state, RepoState::attention(halfDone));
}

TEST_F(GitStatus, DetachedHeadIsNotOnABranch) {
    git(work, {"checkout", "-q", "--detach"});
    EXPECT_EQ(statusOf(work), (LocalStatus{RepoState::attention(notOnBranch), std::nullopt, false}));
}

TEST_F(GitStatus, FoldersWithoutUpstreamOrCommits) {
    const auto fresh = home() / "Projects/fresh";
    std::filesystem::create_directories(fresh);
    git(fresh, {"init", "-q"});
    kit::writeFile(fresh / "notes.txt", "x\n");
    // A repository with no commits and one untracked file reads noUpstream(1) and has no branch
    // name.
    EXPECT_EQ(statusOf(fresh), (LocalStatus{RepoState::noUpstream(1), std::nullopt, false}));

    git(work, {"checkout", "-q", "-b", "feature"});
    commitFile(work, "f.txt", "f\n");
    kit::writeFile(work / "g.txt", "g\n");
    // A branch with no upstream counts only the uncommitted g.txt, not the commit, and still
    // reports its name.
    EXPECT_EQ(statusOf(work), (LocalStatus{RepoState::noUpstream(1), "feature", false}));

    const auto plain = home() / "Projects/plain";
    kit::writeFile(plain / "a.txt", "a\n");
    // A folder that is not a repository, and one that does not exist, both read noUpstream(0).
    EXPECT_EQ(statusOf(plain), (LocalStatus{RepoState::noUpstream(0), std::nullopt, false}));
    EXPECT_EQ(statusOf(home() / "Projects/missing"), (LocalStatus{RepoState::noUpstream(0), std::nullopt, false}));
}

TEST_F(GitStatus, ChecksTakeNoIndexLock) {
    // A background check must not hold index.lock while the person's own git runs; with the
    // lock file present a locking command would fail, a status check must not.
    kit::writeFile(work / "a.txt", "x\n");
    // An empty index.lock is enough to make any git command that takes the lock fail.
    kit::writeFile(work / ".git/index.lock", "");
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(1, 0));
    // The lock file is still there afterwards, so the check neither took it nor removed it.
    EXPECT_TRUE(std::filesystem::exists(work / ".git/index.lock"));
}

TEST_F(GitStatus, AFetchingCheckLeavesHousekeepingToThePersonsGit) {
    // Given a clone whose git would repack after any fetch that brings a second pack, we expect
    // the check's fetch to leave both packs as they are: maintenance is the person's git's to run.
    // The clone switches back on what the test home's git switches off for speed.
    git(work, {"config", "maintenance.auto", "true"});
    // These settings make a fetch keep incoming objects as a separate pack and ask for a repack as
    // soon as two packs exist.
    git(work, {"config", "gc.auto", "6700"});
    git(work, {"config", "transfer.unpackLimit", "1"});
    git(work, {"config", "gc.autoPackLimit", "1"});
    git(work, {"config", "gc.autoDetach", "false"});
    commitOnGitHub("acme", "site", 1);
    const auto packs = [this] {
        int count = 0;
        // Counts files with the .pack extension; each matching entry adds the bool's value of 1.
        for (const auto &entry : std::filesystem::directory_iterator(work / ".git/objects/pack"))
            count += entry.path().extension() == ".pack";
        return count;
    };
    ASSERT_EQ(packs(), 1);

    EXPECT_EQ(statusOf(work, true).state, RepoState::behind(1));
    // A second pack still present means the fetch ran no automatic repack.
    EXPECT_EQ(packs(), 2);
}

class CredentialArgs : public kit::RepoTest {};

// With no gh on the search path there are no options to add.
TEST_F(CredentialArgs, EmptyWithoutGh) { EXPECT_TRUE(Git::credentialArgs().isEmpty()); }

TEST_F(CredentialArgs, MakeGhGitsOnlyHelperEvenWithAnAwkwardPath) {
    // The helper the person set would answer with a wrong password, so the returned options have
    // to clear the helper list first.
    kit::writeFile(ghState() / "token", "gho_secret\n");
    // A helper the person configured must not be asked.
    kit::writeFile(home() / ".gitconfig",
                   kit::readFile(home() / ".gitconfig") + "[credential]\n\thelper = !echo password=wrong; true\n");
    // Home folders holding a space, quotes, a backslash, `$HOME` and backticks.
    for (const std::string dir : {"plain", "with space", "cost $HOME `id` \"q\" back\\slash 'single'"}) {
        const auto weirdHome = root() / dir;
        std::filesystem::create_directories(weirdHome / ".local/bin");
        std::filesystem::create_symlink(FOLDWRIGHT_FAKE_GH, weirdHome / ".local/bin/gh");
        setEnv("HOME", weirdHome.string());
        // The search path holds only this folder's bin, so Tools::gh must resolve to the symlink
        // placed there.
        setEnv(Tools::searchPathVariable, (weirdHome / ".local/bin").string());
        const QString gh = QString::fromStdString((weirdHome / ".local/bin/gh").string());
        ASSERT_EQ(Tools::gh(), gh);

        const QStringList args = Git::credentialArgs();
        ASSERT_EQ(args.size(), 4);
        // The empty credential.helper= resets the helper list; the second -c then names gh as the
        // only helper.
        EXPECT_EQ(args.mid(0, 3), (QStringList{"-c", "credential.helper=", "-c"}));
        // The exact quoted text is compared for the first two folders only; the third is checked
        // only through git's own run below.
        if (dir != "cost $HOME `id` \"q\" back\\slash 'single'") {
            EXPECT_EQ(args[3], "credential.helper=!\"" + gh + "\" auth git-credential");
        }

        // git itself must reach the fake gh through the shell and get its token.
        QStringList fill = args;
        fill << "credential"
             << "fill";
        const ShellResult r = QCoro::waitFor(
            Shell::run("/usr/bin/git", fill, home(), {}, QStringLiteral("protocol=https\nhost=github.com\n\n"), 30));
        EXPECT_TRUE(r.ok()) << dir << ": " << r.err.toStdString();
        // The output has to carry the token written to ghState; the helper's wrong password must
        // not appear.
        EXPECT_TRUE(r.out.contains("password=gho_secret\n")) << dir << ": " << r.out.toStdString();
    }
}
