/*
 * Tests the pull, push and sync actions against real git. Each test starts from a bare repository
 * that stands in for the remote and a clone of it under the temporary home. It then changes one or
 * both sides and checks the returned Outcome along with the commits, files and refs left behind.
 * The fixture's helpers wrap each asynchronous action in QCoro::waitFor, so a test reads as
 * straight-line code. Commit ids are read with rev-parse, so the two sides can be compared
 * directly.
 */
#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/git_actions.h"

#include <QCoroTask>

using kit::git;
namespace fs = std::filesystem;

namespace {

// Expected when a push is refused because the remote holds commits the clone lacks; it is paired
// with Outcome::Kind::newerOnGitHub.
const QString newerOnGitHub = "GitHub has newer changes. Use Sync.";
// Expected when a pull stops because it would overwrite a local change that was never committed.
const QString wouldOverwrite = "Files you changed here were also changed on GitHub. Use Sync, or open it in Claude.";
// Expected when a sync's rebase conflicts; the sentence promises the local save is kept, which the
// conflict test checks.
const QString sameFiles = "The same files changed here and on GitHub. Your work is saved on this computer. Open the "
                          "project in Claude to merge it.";

} // namespace

// Base SetUp must run first so that home() and the remote helpers work before the remote is made
// and cloned into the projects folder.
class GitSendAndReceive : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        bare = makeGitHubRepo("acme", "site");
        work = cloneFromGitHub("acme", "site", home() / "Projects/site");
    }
    // Commit id of a revision in the clone; the default is the checked-out commit.
    std::string head(const std::string &rev = "HEAD") { return git(work, {"rev-parse", QString::fromStdString(rev)}); }
    // Commit id that a branch has in the bare repository, which is what the remote really holds
    // regardless of what the clone has fetched.
    std::string onGitHub(const std::string &branch = "main") {
        return git(bare, {"rev-parse", QString::fromStdString(branch)});
    }
    // True when git left a rebase in progress; the two directories are the two rebase back ends,
    // so either one counts.
    bool rebaseLeft() { return fs::exists(work / ".git/rebase-merge") || fs::exists(work / ".git/rebase-apply"); }
    Outcome pull() { return QCoro::waitFor(Git::pull(work)); }
    Outcome push(bool setUpstream = false) { return QCoro::waitFor(Git::push(work, setUpstream)); }
    // Every sync saves with the fixed message "Saved from test", which the log checks look for; an
    // empty identity leaves authorship to git's own configuration.
    Outcome sync(std::optional<Git::Identity> identity = {}) {
        return QCoro::waitFor(Git::sync(work, "Saved from test", std::move(identity)));
    }

    fs::path bare;
    fs::path work;
};

TEST_F(GitSendAndReceive, PullFastForwards) {
    // Two remote commits and no local ones, so the pull can only fast-forward, and the clone must
    // end on the remote's commit.
    commitOnGitHub("acme", "site", 2);
    EXPECT_EQ(pull(), Outcome::success());
    EXPECT_EQ(head(), onGitHub());
}

TEST_F(GitSendAndReceive, PullThatWouldOverwriteALocalChangeSaysSoInAnyLanguage) {
    // A person's LANGUAGE would otherwise win over the children's LC_ALL and make git's refusal
    // German, which the sentence is not found in.
    commitOnGitHub("acme", "site", 1, "README.md");
    // Uncommitted edit to the same file the remote commit touched, so a pull would have to
    // overwrite it.
    kit::writeFile(work / "README.md", "mine\n");
    for (const std::optional<std::string> &language :
         {std::optional<std::string>(), std::optional<std::string>("de_DE:de")}) {
        // Runs once with LANGUAGE unset and once set to German; both runs must give the same
        // sentence, and the edit must survive each refusal.
        setEnv("LANGUAGE", language);
        EXPECT_EQ(pull(), Outcome::failure(wouldOverwrite)) << language.value_or("unset");
        EXPECT_EQ(kit::readFile(work / "README.md"), "mine\n");
    }
}

TEST_F(GitSendAndReceive, PullNeverMergesDivergedWork) {
    // One commit on each side makes the histories diverge; the pull must fail with git's own fatal
    // line instead of merging, and the local commit stays checked out.
    commitOnGitHub("acme", "site", 1);
    commitFile(work, "mine.txt", "mine\n");
    const std::string mine = head();
    const Outcome outcome = pull();
    ASSERT_FALSE(outcome.succeeded());
    EXPECT_TRUE(outcome.text().startsWith("fatal: ")) << outcome.text().toStdString();
    EXPECT_EQ(head(), mine);
}

TEST_F(GitSendAndReceive, PushSendsTheBranch) {
    commitFile(work, "mine.txt", "mine\n");
    EXPECT_EQ(push(), Outcome::success());
    EXPECT_EQ(onGitHub(), head());
}

TEST_F(GitSendAndReceive, PushWithUpstreamMakesTheBranchOnGitHub) {
    // A new local branch has no upstream, so the plain push fails with git's line, and only the
    // push that sets the upstream creates the remote branch.
    git(work, {"checkout", "-q", "-b", "feature"});
    commitFile(work, "feature.txt", "f\n");
    const Outcome plain = push();
    ASSERT_FALSE(plain.succeeded());
    EXPECT_EQ(plain.text(), "fatal: The current branch feature has no upstream branch.") << "git's own line";

    EXPECT_EQ(push(true), Outcome::success());
    EXPECT_EQ(onGitHub("feature"), head());
    // @{u} resolves to the upstream, showing that the second push recorded tracking of
    // origin/feature.
    EXPECT_EQ(git(work, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"}), "origin/feature");
}

// One refusal scenario: whether the remote gains a commit, whether the clone fetched it before
// pushing, and whether a server hook turns the push down.
struct RefusalCase {
    const char *name;
    bool gitHubMovesOn;
    bool fetched;
    bool hookDeclines;
    /// Sent to Sync; otherwise git's own line.
    bool newer;
    friend void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }
};

class GitPushRefused : public GitSendAndReceive, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GitPushRefused, OnlyNewerCommitsOnGitHubSendThePersonToSync) {
    const RefusalCase c = GetParam();
    if (c.gitHubMovesOn) commitOnGitHub("acme", "site", 1);
    if (c.fetched) git(work, {"fetch", "-q"});
    if (c.hookDeclines) {
        // Its words mention a rejection and fast-forwards, yet GitHub has nothing newer.
        kit::writeFile(bare / "hooks/pre-receive",
                       "#!/bin/sh\necho 'Push rejected: non-fast-forward updates are not allowed' >&2\nexit 1\n");
        // owner_all makes the hook executable, so git runs it and refuses the push even though
        // nothing newer exists.
        fs::permissions(bare / "hooks/pre-receive", fs::perms::owner_all);
    }
    commitFile(work, "mine.txt", "mine\n");
    // Taken after all setup, so the final check shows that a refused push changed nothing on the
    // remote.
    const std::string gitHubBefore = onGitHub();

    const Outcome outcome = push();
    ASSERT_FALSE(outcome.succeeded());
    // Only a remote that really is newer maps to the Sync sentence; the hook's refusal keeps git's
    // own error line with Kind::other.
    if (c.newer) {
        EXPECT_EQ(outcome, Outcome::failure(newerOnGitHub, Outcome::Kind::newerOnGitHub));
    } else {
        EXPECT_TRUE(outcome.text().startsWith("error: failed to push some refs to ")) << outcome.text().toStdString();
        EXPECT_EQ(outcome.failureKind(), Outcome::Kind::other);
    }
    EXPECT_EQ(onGitHub(), gitHubBefore);
}

// Fetched and unfetched newer commits must both give the Sync sentence, so the result does not
// depend on the clone already knowing the remote commit.
INSTANTIATE_TEST_SUITE_P(Refusals, GitPushRefused,
                         ::testing::Values(RefusalCase{"NotYetFetched", true, false, false, true},
                                           RefusalCase{"AlreadyFetched", true, true, false, true},
                                           RefusalCase{"DeclinedByAHook", false, false, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GitSendAndReceive, SyncThatHitsAConflictLeavesNothingHalfDone) {
    commitFile(work, "README.md", "mine\n", "mine");
    const std::string mine = head();
    kit::writeFile(work / "notes.txt", "unsaved\n");
    commitOnGitHub("acme", "site", 1, "README.md");
    const std::string theirs = onGitHub();

    EXPECT_EQ(sync(), Outcome::failure(sameFiles));

    // After the conflict the rebase must be gone, the save must sit directly on the local commit,
    // and the remote must be untouched.
    EXPECT_FALSE(rebaseLeft());
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}), "Saved from test") << "the save stays on this computer";
    EXPECT_EQ(head("HEAD~1"), mine);
    EXPECT_EQ(kit::readFile(work / "README.md"), "mine\n");
    EXPECT_EQ(onGitHub(), theirs) << "GitHub is unchanged";
    EXPECT_EQ(QCoro::waitFor(Git::status(work, false)), (LocalStatus{RepoState::both(1, 0, 2), "main", false}));
}

// With nothing uncommitted no save commit is made, yet the sync still rebases the local commit
// onto the remote one (new id, same message) and pushes it.
TEST_F(GitSendAndReceive, SyncWithNothingToSaveStillPullsAndPushes) {
    commitFile(work, "mine.txt", "mine\n", "mine");
    const std::string mine = head();
    commitOnGitHub("acme", "site", 1);
    const std::string theirs = onGitHub();

    EXPECT_EQ(sync(), Outcome::success());

    EXPECT_EQ(onGitHub(), head()) << "pushed";
    EXPECT_EQ(head("HEAD~1"), theirs) << "rebased onto GitHub's commit";
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}), "mine") << "no new commit";
    EXPECT_NE(head(), mine);
    EXPECT_TRUE(fs::exists(work / "remote.txt"));
}

TEST_F(GitSendAndReceive, SyncRebasesAsTheIdentityWhenGitKnowsNoAddress) {
    // Rebasing writes commits anew, so the pull needs the author as much as the save.
    commitOnGitHub("acme", "site", 1);
    kit::writeFile(home() / ".gitconfig", "[user]\n\tuseConfigOnly = true\n[url \"file://" + github().string() +
                                              "/\"]\n\tinsteadOf = https://github.com/\n");
    setEnv("EMAIL", std::nullopt);
    kit::writeFile(work / "mine.txt", "mine\n");

    // Author and committer must both be the given identity, which shows the identity reached the
    // rebase as well as the save.
    EXPECT_EQ(sync(Git::Identity{"Ada", "42+ada@users.noreply.github.com"}), Outcome::success());
    EXPECT_EQ(onGitHub(), head());
    EXPECT_EQ(git(work, {"log", "-1", "--format=%an <%ae> / %cn <%ce>"}),
              "Ada <42+ada@users.noreply.github.com> / Ada <42+ada@users.noreply.github.com>");
}

TEST_F(GitSendAndReceive, SyncStopsWhenTheSaveFails) {
    const std::string before = head();
    // Taken before the remote moves, so the test can show that no fetch happened.
    const std::string fetchedBefore = head("origin/main");
    commitOnGitHub("acme", "site", 1);
    kit::writeFile(work / "big.bin", "");
    // The file is sized past the limit the save checks, so the save is refused before any commit
    // or pull takes place.
    fs::resize_file(work / "big.bin", 99'614'721);

    const Outcome outcome = sync();
    EXPECT_EQ(outcome, Outcome::failure("\"big.bin\" is over GitHub's 100 MB limit. Nothing was saved. Move it out of "
                                        "the project or open it in Claude.",
                                        Outcome::Kind::tooBig));
    EXPECT_EQ(head(), before);
    EXPECT_EQ(head("origin/main"), fetchedBefore) << "nothing was pulled";
}

// With no upstream the pull step fails; that failure must not be reported as a conflict, and the
// save made before it stays.
TEST_F(GitSendAndReceive, SyncWithoutAnUpstreamAnswersThePullsLine) {
    git(work, {"checkout", "-q", "-b", "feature"});
    kit::writeFile(work / "f.txt", "f\n");
    const Outcome outcome = sync();
    ASSERT_FALSE(outcome.succeeded());
    EXPECT_NE(outcome.text(), sameFiles);
    EXPECT_FALSE(rebaseLeft());
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}), "Saved from test");
}
