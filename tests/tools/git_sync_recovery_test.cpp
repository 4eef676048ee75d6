// A rebase that Sync began and could not finish (the app was killed) is undone at the next
// status check while nobody touched it since; a rebase the person began, or went on with, is
// theirs. The sync runs in a process of its own (sync_runner), killed with its git at a chosen
// step by a hook, a filter or the upload program git starts.

#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/git_sync_mark.h"
#include "tools/shell.h"

#include <QCoroTask>

#include <fcntl.h>
#include <functional>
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
        work = makeProject("acme", "site", home() / "Projects/site");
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

    /// A program that kills the sync runner and everything in its own process group (the git
    /// that started it), as a power cut would.
    fs::path killer() {
        const fs::path script = root() / "kill-the-sync";
        kit::writeFile(script, "#!/bin/sh\nread pid < '" + pidFile().string() + "'\nkill -9 \"$pid\"\nkill -9 0\n");
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    fs::path pidFile() const { return root() / "runner.pid"; }
    void runSyncUntilKilled() {
        const ShellResult killed = kit::runNow(FOLDWRIGHT_SYNC_RUNNER, {QString::fromStdString(work.string()),
                                                                        QString::fromStdString(pidFile().string())});
        ASSERT_EQ(killed.status, SIGKILL) << killed.out.toStdString() << killed.err.toStdString();
    }
    /// A sync of a saved and an unsaved change, killed once its rebase has moved HEAD.
    void syncKilledInItsRebase() {
        commitOnGitHub("acme", "site", 1);
        commitFile(work, "earlier.txt", "earlier\n", "earlier");
        kit::writeFile(work / "unsaved.txt", "unsaved\n");
        // Once a ref update of the rebase is done, the hook ends the runner and its own git.
        kit::writeFile(work / ".git/hooks/reference-transaction",
                       "#!/bin/sh\n"
                       "if [ \"$1\" = committed ] && [ -d .git/rebase-merge ]; then\n"
                       "  exec '" +
                           killer().string() +
                           "'\n"
                           "fi\n"
                           "exit 0\n");
        fs::permissions(work / ".git/hooks/reference-transaction", fs::perms::owner_all, fs::perm_options::add);
        runSyncUntilKilled();
        ASSERT_TRUE(rebaseLeft()) << "the kill left the rebase half-done";
        ASSERT_TRUE(fs::exists(mark()));
        fs::remove(work / ".git/hooks/reference-transaction");
        savedHead = git(work, {"rev-parse", "main"});
    }
    /// Runs `git rebase <args>` as a sync marked with `token` does.
    ShellResult rebaseAsSync(const std::string &token, const QStringList &args) {
        Shell::Environment action;
        action.insert("GIT_REFLOG_ACTION", Git::syncReflogAction(token));
        return kit::runBlocking("/usr/bin/git", QStringList{"rebase"} + args, work, Shell::environment(action),
                                std::nullopt, 60);
    }

    fs::path work;
    /// The branch's commit when the sync was killed: the person's work, saved.
    std::string savedHead;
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
    kit::writeFile(mark(), mine + "\nfeed\n");
    const int held = ::open(mark().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    commitOnGitHub("acme", "site", 1, "README.md");
    git(work, {"fetch", "-q"});
    EXPECT_FALSE(rebaseAsSync("feed", {"origin/main"}).ok());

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

TEST_F(SyncRecovery, AnythingChangedSinceTheKillLeavesTheRebaseToThePerson) {
    // Given a sync killed in its rebase and then a change of the person's before the next check,
    // we expect the rebase kept for them (the row asks them to finish it) and their change too.
    struct Case {
        const char *label;
        std::function<void()> change;
        std::function<void()> expectKept;
    };
    const Case cases[] = {
        {"a tracked file edited", [this] { kit::writeFile(work / "README.md", "edited after the kill\n"); },
         [this] { EXPECT_EQ(kit::readFile(work / "README.md"), "edited after the kill\n"); }},
        {"a change staged",
         [this] {
             kit::writeFile(work / "README.md", "staged after the kill\n");
             git(work, {"add", "README.md"});
             kit::writeFile(work / "README.md", "# site\n");
         },
         [this] {
             EXPECT_EQ(git(work, {"show", ":README.md"}), "staged after the kill");
         }},
        {"another rebase begun from the same commit",
         [this] {
             git(work, {"rebase", "--abort"});
             // It stops after its first commit, as a rebase stopped on a conflict does.
             EXPECT_FALSE(kit::runNow("/usr/bin/git", {"rebase", "-x", "false", "origin/main"}, work).ok());
         },
         [this] { EXPECT_EQ(kit::readFile(work / ".git/rebase-merge/orig-head"), savedHead + "\n"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(work);
        fs::remove_all(github());
        makeProject("acme", "site", work);
        syncKilledInItsRebase();
        c.change();
        ASSERT_TRUE(rebaseLeft());

        EXPECT_EQ(check(), (LocalStatus{RepoState::attention(halfDone), std::nullopt, false}));

        EXPECT_TRUE(rebaseLeft());
        EXPECT_FALSE(fs::exists(mark())) << "the rebase is the person's now";
        c.expectKept();
        EXPECT_EQ(git(work, {"rev-parse", "main"}), savedHead) << "the saved work is on the branch";
    }
}

TEST_F(SyncRecovery, ASyncKilledWhileItFetchesLeavesThePersonsOwnRebaseAlone) {
    // Given a sync killed while it fetches, and then the person's own `pull --rebase` stopped on a
    // conflict that they resolved by hand and staged, we expect the next check to keep their
    // rebase and their resolution.
    commitOnGitHub("acme", "site", 1, "README.md");
    kit::writeFile(work / "README.md", "mine\n");
    git(work, {"config", "remote.origin.uploadpack", QString::fromStdString(killer().string())});
    runSyncUntilKilled();
    git(work, {"config", "--unset", "remote.origin.uploadpack"});
    EXPECT_FALSE(fs::exists(mark())) << "nothing of the sync's is left to undo";

    EXPECT_FALSE(kit::runNow("/usr/bin/git", {"pull", "--rebase", "--quiet"}, work).ok());
    ASSERT_TRUE(rebaseLeft());
    kit::writeFile(work / "README.md", "merged by hand\n");
    git(work, {"add", "README.md"});

    EXPECT_EQ(check().state, RepoState::attention(halfDone));
    EXPECT_TRUE(rebaseLeft());
    EXPECT_EQ(git(work, {"show", ":README.md"}), "merged by hand");
    EXPECT_EQ(kit::readFile(work / "README.md"), "merged by hand\n");
}

TEST_F(SyncRecovery, ASyncKilledWhileItsRebaseWritesFilesIsUndoneDespiteTheLockItsGitLeft) {
    // Given a sync killed (with its git) while the rebase writes GitHub's files into the folder,
    // we expect the index lock that git left cleared and the rebase undone at the next check:
    // the folder holds the person's files again, their work on the branch.
    commitOnGitHub("acme", "site", 1);
    commitFile(work, "earlier.txt", "earlier\n", "earlier");
    kit::writeFile(work / "unsaved.txt", "unsaved\n");
    kit::writeFile(work / ".git/info/attributes", "remote.txt filter=stop\n");
    git(work, {"config", "filter.stop.smudge", QString::fromStdString(killer().string())});
    runSyncUntilKilled();
    git(work, {"config", "--unset", "filter.stop.smudge"});
    fs::remove(work / ".git/info/attributes");
    ASSERT_TRUE(fs::exists(work / ".git/index.lock")) << "the killed git left its lock";
    ASSERT_TRUE(rebaseLeft());
    ASSERT_TRUE(fs::exists(mark()));

    const LocalStatus recovered = check();

    EXPECT_FALSE(fs::exists(work / ".git/index.lock"));
    EXPECT_FALSE(rebaseLeft());
    EXPECT_FALSE(fs::exists(mark()));
    EXPECT_EQ(recovered, (LocalStatus{RepoState::both(1, 0, 2), "main", false}));
    EXPECT_EQ(git(work, {"log", "-2", "--format=%s"}), "Saved from test\nearlier");
    EXPECT_EQ(kit::readFile(work / "earlier.txt"), "earlier\n");
    EXPECT_EQ(kit::readFile(work / "unsaved.txt"), "unsaved\n");
    EXPECT_EQ(git(work, {"status", "--porcelain"}), "");
}
