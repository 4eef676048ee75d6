// A git killed while it writes the index leaves ".git/index.lock"; the next action that meets it
// removes it and goes on. A lock a live git holds, open or between two of its steps, stays.

#include "kit/git_fixture.h"
#include "kit/wait.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/git_stale_lock.h"
#include "tools/shell.h"

#include <QCoroTask>
#include <QTest>

#include <csignal>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using kit::git;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::system_clock;

/// How the blocked git holds the index lock.
enum class Holding {
    /// `git add` runs a clean filter: the lock is open in git.
    open,
    /// `git commit -a` runs its pre-commit hook: the lock is written and closed, git waits.
    betweenSteps,
};

} // namespace

class StaleIndexLock : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        work = makeProject("acme", "site", home() / "Projects/site");
        ASSERT_EQ(::mkfifo(gate().c_str(), 0600), 0);
    }
    void TearDown() override {
        // A git still waiting at the gate goes on and ends.
        if (blocked && !killed) release();
        if (blocked) QCoro::waitFor(*blocked);
        RepoTest::TearDown();
    }

    fs::path lock() const { return work / ".git/index.lock"; }
    fs::path gate() const { return root() / "gate"; }
    fs::path ready() const { return root() / "ready"; }

    /// Starts a git that stops holding the index lock: it writes its process id to `ready()` and
    /// waits until the test writes a line to `gate()`.
    void startBlockedGit(Holding holding) {
        const fs::path script = root() / "wait-at-gate";
        kit::writeFile(script, "#!/bin/sh\necho $PPID > '" + ready().string() + "'\nread line < '" + gate().string() +
                                   "'\n" + (holding == Holding::open ? "cat\n" : "exit 0\n"));
        fs::permissions(script, fs::perms::owner_all);
        change = "change " + std::to_string(++round) + "\n";
        kit::writeFile(work / "README.md", change);
        QStringList args;
        if (holding == Holding::open) {
            kit::writeFile(work / ".git/info/attributes", "* filter=gate\n");
            git(work, {"config", "filter.gate.clean", QString::fromStdString(script.string())});
            args << "add"
                 << "-A";
        } else {
            kit::writeFile(work / ".git/hooks/pre-commit", kit::readFile(script));
            fs::permissions(work / ".git/hooks/pre-commit", fs::perms::owner_all);
            args << "commit"
                 << "--quiet"
                 << "-a"
                 << "-m"
                 << "theirs";
        }
        blocked.emplace(Shell::run("/usr/bin/git", args, work, {}, std::nullopt, 600));
        ASSERT_TRUE(kit::waitUntil([&] { return !kit::readFile(ready()).empty(); }));
        ASSERT_TRUE(fs::exists(lock()));
    }
    /// Lets the blocked git go on.
    void release() { std::ofstream(gate()) << "go\n"; }
    /// Kills the blocked git with its filter or hook, as a power cut would: its lock stays.
    void killBlockedGit() {
        const int pid = std::stoi(kit::readFile(ready()));
        ASSERT_EQ(::kill(-pid, SIGKILL), 0);
        killed = true;
        const ShellResult ended = QCoro::waitFor(*blocked);
        ASSERT_EQ(ended.status, SIGKILL);
        blocked.reset();
        ASSERT_TRUE(fs::exists(lock())) << "the killed git left its lock";
        // What made it wait goes: the next git runs without it.
        fs::remove(work / ".git/info/attributes");
        fs::remove(work / ".git/hooks/pre-commit");
        kit::runNow("/usr/bin/git", {"config", "--unset-all", "filter.gate.clean"}, work);
    }

    fs::path work;
    std::optional<QCoro::Task<ShellResult>> blocked;
    bool killed = false;
    int round = 0;
    /// What the blocked git was staging or committing of the person's.
    std::string change;
};

TEST_F(StaleIndexLock, ALockIsRemovedOnlyWhenNoLiveGitHoldsItAndItIsOlderThanTheRun) {
    struct Case {
        const char *label;
        Holding holding;
        bool kill;
        /// The run that meets the lock began before the lock was made.
        bool runBeganFirst;
        Git::IndexLock expected;
    };
    const Case cases[] = {
        {"killed while it held the lock open", Holding::open, true, false, Git::IndexLock::free},
        {"killed in its commit hook", Holding::betweenSteps, true, false, Git::IndexLock::free},
        {"killed, but the run began before the lock", Holding::open, true, true, Git::IndexLock::held},
        {"alive, holding it open", Holding::open, false, false, Git::IndexLock::held},
        {"alive, between its steps", Holding::betweenSteps, false, false, Git::IndexLock::held},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(ready());
        killed = false;
        const Clock::time_point before = Clock::now() - std::chrono::seconds(1);
        startBlockedGit(c.holding);
        if (c.kill) killBlockedGit();

        const Git::IndexLock left = QCoro::waitFor(Git::clearStaleLock(work, c.runBeganFirst ? before : Clock::now()));

        EXPECT_EQ(left, c.expected);
        EXPECT_EQ(fs::exists(lock()), c.expected == Git::IndexLock::held);
        if (c.kill) {
            fs::remove(lock());
            continue;
        }
        // The live git was not disturbed: it finishes what it began.
        release();
        const ShellResult finished = QCoro::waitFor(*blocked);
        blocked.reset();
        EXPECT_TRUE(finished.ok()) << finished.err.toStdString();
        EXPECT_FALSE(fs::exists(lock()));
        if (c.holding == Holding::betweenSteps) {
            EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}), "theirs");
        }
        fs::remove(work / ".git/info/attributes");
        fs::remove(work / ".git/hooks/pre-commit");
        kit::runNow("/usr/bin/git", {"config", "--unset-all", "filter.gate.clean"}, work);
    }
}

TEST_F(StaleIndexLock, EveryActionThatWritesTheIndexGoesOnPastALeftLock) {
    // Given a git killed while it staged the person's change, we expect Save, Sync and Pull to
    // work as if it had never run, the person's change included.
    struct Case {
        const char *label;
        std::function<QCoro::Task<Outcome>(fs::path)> act;
        std::string subject;
    };
    const Case cases[] = {
        {"Save", [](fs::path f) { return Git::commitAll(f, "Saved from test", std::nullopt); }, "Saved from test"},
        {"Sync", [](fs::path f) { return Git::sync(f, "Synced from test", std::nullopt); }, "Synced from test"},
        {"Pull", [](fs::path f) { return Git::pull(f); }, "remote 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(work);
        fs::remove_all(github());
        makeProject("acme", "site", work);
        commitOnGitHub("acme", "site", 1);
        fs::remove(ready());
        killed = false;
        startBlockedGit(Holding::open);
        killBlockedGit();

        const Outcome outcome = QCoro::waitFor(c.act(work));

        EXPECT_EQ(outcome, Outcome::success());
        EXPECT_FALSE(fs::exists(lock()));
        EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}), c.subject);
        EXPECT_EQ(kit::readFile(work / "README.md"), change);
    }
}

TEST_F(StaleIndexLock, ASaveWaitsForALiveGitToLetGoOfTheIndex) {
    // Given another program's git holding the index while Save begins, we expect Save to wait
    // for it and then save; and a git that holds it past the wait to leave the lock untouched.
    startBlockedGit(Holding::open);
    EXPECT_EQ(QCoro::waitFor(Git::awaitFreeIndex(work, Clock::now(), std::chrono::milliseconds(0))),
              Git::IndexLock::held);
    EXPECT_TRUE(fs::exists(lock()));

    auto saving = Git::commitAll(work, "Saved from test", std::nullopt);
    // Meanwhile Save meets the lock (on a slow machine it may meet none: then it simply saves).
    QTest::qWait(300);
    // The filter that holds the other git is its own: Save's staging must not meet it.
    fs::remove(work / ".git/info/attributes");
    kit::runNow("/usr/bin/git", {"config", "--unset-all", "filter.gate.clean"}, work);
    release();
    const Outcome saved = QCoro::waitFor(std::move(saving));
    EXPECT_TRUE(QCoro::waitFor(*blocked).ok());
    blocked.reset();

    EXPECT_EQ(saved, Outcome::success());
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}), "Saved from test");
    EXPECT_EQ(git(work, {"status", "--porcelain"}), "");
}
