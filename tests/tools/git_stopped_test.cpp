// Sentences a person can act on when git could not finish: a save whose hook never ends, a sync
// stopped in the middle of its rebase, a commit git had to sign and could not. The programs that
// hang wait on a pipe nobody opens, so only the time-out (shortened here) ends them.

#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/git_sentences.h"

#include <QCoroTask>

#include <sys/stat.h>

using kit::git;
namespace fs = std::filesystem;

class GitStopped : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        bare = makeGitHubRepo("acme", "site");
        work = cloneFromGitHub("acme", "site", home() / "Projects/site");
        ASSERT_EQ(::mkfifo((root() / "never").c_str(), 0600), 0);
        // Every step's time-out a fiftieth: a save's commit ends after 6 s instead of 300.
        changeTimings([](Timings &timings) { timings.childTimeoutScale = 0.02; });
    }
    /// A hook that, when `when` holds (a shell test), waits for ever, once.
    void hangingHook(const std::string &hook, const std::string &when) {
        const fs::path path = work / ".git/hooks" / hook;
        kit::writeFile(path, "#!/bin/sh\nif " + when + " && [ ! -e '" + (root() / "hung").string() + "' ]; then\n" +
                                 "  : > '" + (root() / "hung").string() + "'\n  read line < '" +
                                 (root() / "never").string() + "'\nfi\nexit 0\n");
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    }
    std::string head(const std::string &rev = "HEAD") { return git(work, {"rev-parse", QString::fromStdString(rev)}); }
    std::string onGitHub() { return git(bare, {"rev-parse", "main"}); }

    fs::path bare, work;
};

TEST_F(GitStopped, ASaveWhoseHookNeverEndsSaysWhatThePersonCanDo) {
    // Given a pre-commit hook that hangs, we expect the save stopped by its time-out to say so
    // (not "Exit code 15"), and nothing committed.
    hangingHook("pre-commit", "true");
    kit::writeFile(work / "notes.txt", "notes\n");
    const std::string before = head();

    EXPECT_EQ(QCoro::waitFor(Git::commitAll(work, "Saved", std::nullopt)),
              Outcome::failure(GitSentences::saveTookTooLong));
    EXPECT_TRUE(fs::exists(root() / "hung")) << "the hook ran";
    EXPECT_EQ(head(), before);
}

TEST_F(GitStopped, ASyncStoppedInTheMiddleOfItsRebaseIsNoConflict) {
    // Given a sync whose rebase hangs half-way (no file clashes), we expect the time-out
    // sentence, not the one for a conflict, the rebase put back, the save kept here and GitHub
    // unchanged.
    commitOnGitHub("acme", "site", 1);
    const std::string theirs = onGitHub();
    kit::writeFile(work / "mine.txt", "mine\n");
    hangingHook("reference-transaction", "[ -d .git/rebase-merge ]");

    EXPECT_EQ(QCoro::waitFor(Git::sync(work, "Saved from test", std::nullopt)),
              Outcome::failure(GitSentences::syncTookTooLong));
    EXPECT_TRUE(fs::exists(root() / "hung")) << "the rebase had begun";
    EXPECT_FALSE(fs::exists(work / ".git/rebase-merge"));
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s", "main"}), "Saved from test");
    EXPECT_EQ(head(), head("main")) << "back on the branch";
    EXPECT_EQ(onGitHub(), theirs);
}

TEST_F(GitStopped, ACommitGitCannotSignSaysSo) {
    // Given commit signing switched on with a signing program that is not there, we expect git's
    // "failed to write commit object" to become a sentence about signing, and nothing committed.
    changeTimings([](Timings &timings) { timings.childTimeoutScale = 1; });
    git(work, {"config", "commit.gpgsign", "true"});
    git(work, {"config", "gpg.program", QString::fromStdString((root() / "no-such-signer").string())});
    kit::writeFile(work / "notes.txt", "notes\n");
    const std::string before = head();

    EXPECT_EQ(QCoro::waitFor(Git::commitAll(work, "Saved", std::nullopt)), Outcome::failure(GitSentences::cannotSign));
    EXPECT_EQ(head(), before);
}
