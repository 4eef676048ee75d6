// A rebase that Sync began and could not finish (the app was killed) is undone at the next
// status check; a rebase the person began is theirs.

#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/git_actions.h"

#include <QCoroTask>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using kit::git;
namespace fs = std::filesystem;

namespace {

const QString halfDone = "A merge was left half-done. Open this project in Claude to finish it.";

} // namespace

class SyncRecovery : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        makeGitHubRepo("acme", "site");
        work = cloneFromGitHub("acme", "site", home() / "Projects/site");
    }
    fs::path mark() const { return work / ".git/foldwright-sync-rebase"; }
    bool rebaseLeft() const { return fs::exists(work / ".git/rebase-merge") || fs::exists(work / ".git/rebase-apply"); }
    LocalStatus check() { return QCoro::waitFor(Git::status(work, false)); }
    std::string head(const char *rev = "HEAD") { return git(work, {"rev-parse", rev}); }
    /// The person's own rebase of a commit of theirs onto GitHub's clashing one, stopped.
    void personRebaseStopped() {
        commitFile(work, "README.md", "mine\n", "mine");
        commitOnGitHub("acme", "site", 1, "README.md");
        git(work, {"fetch", "-q"});
        EXPECT_FALSE(kit::runNow("/usr/bin/git", {"rebase", "origin/main"}, work).ok());
        ASSERT_TRUE(rebaseLeft());
    }

    fs::path work;
};

TEST_F(SyncRecovery, ASyncKilledDuringItsRebaseIsUndoneAtTheNextCheck) {
    // Given a sync whose process (and its git) is killed once the rebase has begun, we expect the
    // next status check to abort that rebase: the saved commit is back on the branch.
    commitOnGitHub("acme", "site", 1);
    commitFile(work, "earlier.txt", "earlier\n", "earlier");
    kit::writeFile(work / "unsaved.txt", "unsaved\n");
    const fs::path pidFile = root() / "runner.pid";
    // Once a ref update of the rebase is done, the hook ends the runner and its own git.
    kit::writeFile(work / ".git/hooks/reference-transaction",
                   "#!/bin/sh\n"
                   "if [ \"$1\" = committed ] && [ -d .git/rebase-merge ]; then\n"
                   "  read pid < '" +
                       pidFile.string() +
                       "'\n"
                       "  kill -9 \"$pid\"\n"
                       "  kill -9 0\n"
                       "fi\n"
                       "exit 0\n");
    fs::permissions(work / ".git/hooks/reference-transaction", fs::perms::owner_all, fs::perm_options::add);

    const ShellResult killed = kit::runNow(
        FOLDWRIGHT_SYNC_RUNNER, {QString::fromStdString(work.string()), QString::fromStdString(pidFile.string())});
    ASSERT_EQ(killed.status, SIGKILL) << killed.err.toStdString();
    ASSERT_TRUE(rebaseLeft()) << "the kill left the rebase half-done";
    ASSERT_TRUE(fs::exists(mark()));
    fs::remove(work / ".git/hooks/reference-transaction");

    const LocalStatus recovered = check();
    EXPECT_FALSE(rebaseLeft());
    EXPECT_FALSE(fs::exists(mark()));
    EXPECT_EQ(recovered, (LocalStatus{RepoState::both(1, 0, 2), "main", false}));
    EXPECT_EQ(git(work, {"log", "-2", "--format=%s"}), "Saved from test\nearlier");
    EXPECT_EQ(kit::readFile(work / "unsaved.txt"), "unsaved\n");
}

TEST_F(SyncRecovery, APersonsOwnRebaseIsLeftToThem) {
    personRebaseStopped();
    const std::string detachedAt = head();
    EXPECT_EQ(check(), (LocalStatus{RepoState::attention(halfDone), std::nullopt, false}));
    EXPECT_TRUE(rebaseLeft());
    EXPECT_EQ(head(), detachedAt);
}

TEST_F(SyncRecovery, AMarkWhoseRebaseIsNotOursIsDroppedAndTheRebaseKept) {
    // A sync that ended before its rebase began left its mark; the person rebased later.
    kit::writeFile(mark(), head() + "\n");
    personRebaseStopped();
    EXPECT_EQ(check().state, RepoState::attention(halfDone));
    EXPECT_TRUE(rebaseLeft());
    EXPECT_FALSE(fs::exists(mark()));
}

TEST_F(SyncRecovery, AMarkWithoutARebaseIsDropped) {
    kit::writeFile(mark(), head() + "\n");
    EXPECT_EQ(check(), (LocalStatus{RepoState::upToDate(), "main", false}));
    EXPECT_FALSE(fs::exists(mark()));
}

TEST_F(SyncRecovery, TheRebaseOfASyncStillRunningIsLeftAlone) {
    // Another copy of the app checks while this one's sync holds its mark locked; once that
    // process is gone (its lock with it), the rebase is undone.
    commitFile(work, "README.md", "mine\n", "mine");
    const std::string mine = head();
    kit::writeFile(mark(), mine + "\n");
    const int held = ::open(mark().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    commitOnGitHub("acme", "site", 1, "README.md");
    git(work, {"fetch", "-q"});
    EXPECT_FALSE(kit::runNow("/usr/bin/git", {"rebase", "origin/main"}, work).ok());

    EXPECT_EQ(check().state, RepoState::attention(halfDone));
    EXPECT_TRUE(rebaseLeft());
    EXPECT_TRUE(fs::exists(mark()));

    ::close(held);
    EXPECT_EQ(check(), (LocalStatus{RepoState::both(1, 0, 1), "main", false}));
    EXPECT_EQ(head(), mine);
    EXPECT_FALSE(fs::exists(mark()));
}

TEST_F(SyncRecovery, ASyncThatEndsRemovesItsMark) {
    commitOnGitHub("acme", "site", 1);
    kit::writeFile(work / "mine.txt", "mine\n");
    const Outcome synced = QCoro::waitFor(Git::sync(work, "Saved from test", std::nullopt));
    EXPECT_EQ(synced, Outcome::success());
    EXPECT_FALSE(fs::exists(mark()));
    EXPECT_EQ(check(), (LocalStatus{RepoState::upToDate(), "main", false}));
}
