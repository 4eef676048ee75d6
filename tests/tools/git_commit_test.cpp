/*
 * Exercises Git::commitAll, the Save action, on a real clone made by kit::RepoTest, with `before`
 * holding HEAD from SetUp so each test can tell whether a commit was made. Save must commit every
 * change under the message as one argument, and refuse any file over `limit` by naming the first
 * such path in git's byte order while leaving nothing staged. It must pick the author by the
 * identity rules, and refuse half-done work, a detached HEAD and a folder without git data of its
 * own. The parameterised suites derive from GitCommitAll, so they share its clone and helpers, and
 * each case prints as its name.
 */
#include "kit/conflicts.h"
#include "kit/git_fixture.h"
#include "kit/stall_watch.h"
#include "platform/byte_text.h"
#include "tools/git_actions.h"

#include <QCoroTask>

#include <functional>

using kit::git;
namespace fs = std::filesystem;

namespace {

// 99,614,720 = 95 × 1,048,576 bytes; a file of exactly this size is saved and one byte more is
// refused.
constexpr std::uintmax_t limit = 99'614'720; // 95 MiB

// Runs Git::commitAll to completion on this thread. The identity defaults to none, so git's own
// configuration picks the author unless one is passed.
Outcome save(const fs::path &folder, const QString &message, std::optional<Git::Identity> identity = {}) {
    return QCoro::waitFor(Git::commitAll(folder, message, std::move(identity)));
}

/// A file of `size` bytes that takes no room on disk.
void writeSparse(const fs::path &path, std::uintmax_t size) {
    // The empty write creates the file (and its folders); resize_file then extends it with zero
    // bytes.
    kit::writeFile(path, "");
    fs::resize_file(path, size);
}

// The exact refusal Save gives for an oversized path, quoted and with Kind::tooBig, so tests
// compare whole Outcomes.
Outcome tooBig(const QString &path) {
    return Outcome::failure(
        "\"" + path +
            "\" is over GitHub's 100 MB limit. Nothing was saved. Move it out of the project or open it in Claude.",
        Outcome::Kind::tooBig);
}

} // namespace

// The clone of acme/site sits in home/Projects/site with GitHub as its remote; `before` is its
// HEAD right after SetUp.
class GitCommitAll : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        work = makeProject("acme", "site", home() / "Projects/site");
        before = git(work, {"rev-parse", "HEAD"});
    }
    std::string head() { return git(work, {"rev-parse", "HEAD"}); }
    // Empty when the index matches HEAD, which is how tests check that a refusal left nothing
    // staged.
    std::string staged() { return git(work, {"diff", "--cached", "--name-only"}); }

    fs::path work;
    std::string before;
};

TEST_F(GitCommitAll, NothingChangedRunsNothingAfterTheListing) {
    // With the index locked any command that writes would fail; the listing takes no lock.
    kit::writeFile(work / ".git/index.lock", "");
    EXPECT_EQ(save(work, "Saved"), Outcome::success());
    EXPECT_EQ(head(), before) << "no empty commit";
    fs::remove(work / ".git/index.lock");
}

// Covers a folder with files but no .git and a folder that does not exist; both must fail with
// some text.
TEST_F(GitCommitAll, AFolderGitCannotReadIsNoSuccess) {
    const fs::path plain = home() / "Projects/plain";
    kit::writeFile(plain / "notes.txt", "x\n");
    for (const fs::path &folder : {plain, home() / "Projects/missing"}) {
        const Outcome outcome = save(folder, "Saved");
        EXPECT_FALSE(outcome.succeeded()) << folder;
        EXPECT_FALSE(outcome.text().isEmpty()) << folder;
    }
}

TEST_F(GitCommitAll, SavesEveryKindOfChangeUnderTheMessageAsOneArgument) {
    kit::writeFile(work / "new.txt", "new\n");
    kit::writeFile(work / "deep/er/file.txt", "deep\n");
    fs::remove(work / "README.md");
    // Option-like text, quotes, $HOME, backticks and a newline; getting it back unchanged from log
    // shows it reached git as one argument, not through a shell.
    const QString message = "-m \"quoted\" $HOME `id`\nsecond line";

    EXPECT_EQ(save(work, message), Outcome::success());
    EXPECT_EQ(git(work, {"log", "-1", "--format=%B"}), message.toStdString());
    EXPECT_EQ(git(work, {"rev-parse", "HEAD~1"}), before);
    // One commit holds the deletion and both new files, and the porcelain status is empty, so
    // nothing was left behind.
    EXPECT_EQ(git(work, {"show", "--name-status", "--format=", "HEAD"}),
              "D\tREADME.md\nA\tdeep/er/file.txt\nA\tnew.txt");
    EXPECT_EQ(git(work, {"status", "--porcelain"}), "");
}

TEST_F(GitCommitAll, ANewFileIsSavedWhereTheRepositoryHidesNewFiles) {
    // With this setting git status hides new files; Save still commits notes/new.txt.
    git(work, {"config", "status.showUntrackedFiles", "no"});
    kit::writeFile(work / "notes/new.txt", "new\n");
    EXPECT_EQ(save(work, "Saved"), Outcome::success());
    EXPECT_NE(head(), before);
    EXPECT_EQ(git(work, {"show", "--name-only", "--format=", "HEAD"}), "notes/new.txt");
}

TEST_F(GitCommitAll, AStagedDeletionIsNeverTooBig) {
    // The big file is gone from disk; only its deletion is staged.
    writeSparse(work / "big.bin", limit + 1);
    // The big file is committed with plain git, outside Save's size check; after it is removed,
    // only its deletion is pending.
    git(work, {"add", "-A"});
    git(work, {"commit", "-qm", "big"});
    fs::remove(work / "big.bin");
    EXPECT_EQ(save(work, "Saved"), Outcome::success());
    EXPECT_EQ(git(work, {"show", "--name-status", "--format=", "HEAD"}), "D\tbig.bin");
}

TEST_F(GitCommitAll, ALinkIsJudgedItselfNotWhatItPointsTo) {
    // The target is over the limit, but git stores the link itself (mode 120000), so Save must
    // measure the link, not follow it.
    writeSparse(root() / "outside.bin", limit + 1);
    fs::create_symlink(root() / "outside.bin", work / "link.bin");
    EXPECT_EQ(save(work, "Saved"), Outcome::success());
    EXPECT_EQ(git(work, {"ls-tree", "HEAD", "link.bin"}).substr(0, 6), "120000");
}

struct SizeCase {
    const char *name;
    std::uintmax_t size;
    bool saved;
    /// The file's path as bytes; not every name is UTF-8.
    std::string file = "media/big.bin";
    friend void PrintTo(const SizeCase &c, std::ostream *os) { *os << c.name; }
};

class GitCommitSize : public GitCommitAll, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(GitCommitSize, FilesUpTo95MiBAreSavedLargerOnesRefused) {
    const SizeCase c = GetParam();
    writeSparse(work / c.file, c.size);
    kit::writeFile(work / "small.txt", "small\n");

    const Outcome outcome = save(work, "Saved");
    if (c.saved) {
        EXPECT_EQ(outcome, Outcome::success());
        EXPECT_EQ(git(work, {"status", "--porcelain"}), "");
        // ByteText::fromBytes passes the path's bytes to git unchanged, so a name that is not
        // UTF-8 is found in HEAD.
        EXPECT_EQ(git(work, {"cat-file", "-s", ByteText::fromBytes("HEAD:" + c.file)}), std::to_string(c.size));
    } else {
        EXPECT_EQ(outcome, tooBig(QString::fromUtf8(c.file)));
        EXPECT_EQ(head(), before) << "nothing committed";
        EXPECT_EQ(staged(), "") << "nothing left staged";
        EXPECT_EQ(fs::file_size(work / c.file), c.size) << "the file itself is untouched";
    }
}

// The limit and one byte over, each with a plain name and with a name holding bytes that are not
// valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Limit, GitCommitSize,
    ::testing::Values(SizeCase{"Exactly95MiB", limit, true}, SizeCase{"OneByteMore", limit + 1, false},
                      SizeCase{"Exactly95MiBNamedInBytesThatAreNotUtf8", limit, true, "media/caf\xe9-\xff.bin"},
                      SizeCase{"OneByteMoreNamedInBytesThatAreNotUtf8", limit + 1, false, "media/caf\xe9-\xff.bin"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GitCommitAll, NamesTheFirstTooBigPathInGitsOrder) {
    // git sorts by bytes: "sub-big.bin" ('-') comes before "sub/big.bin" ('/').
    writeSparse(work / "sub/big.bin", limit + 1);
    // Although sub/big.bin is written first, the refusal names sub-big.bin, since '-' (0x2D) sorts
    // before '/' (0x2F).
    writeSparse(work / "sub-big.bin", limit + 1);
    EXPECT_EQ(save(work, "Saved"), tooBig("sub-big.bin"));
    EXPECT_EQ(staged(), "");
}

TEST_F(GitCommitAll, AFreshRepositoryIsLeftUnstagedToo) {
    // A folder that never had a commit (a backup in the making).
    const auto fresh = home() / "Projects/fresh";
    fs::create_directories(fresh);
    git(fresh, {"init", "-q"});
    writeSparse(fresh / "big.bin", limit + 1);
    // With no commit yet the refusal must still empty the index, and rev-parse --verify HEAD
    // failing shows no first commit was made.
    EXPECT_EQ(save(fresh, "Saved"), tooBig("big.bin"));
    EXPECT_EQ(git(fresh, {"diff", "--cached", "--name-only"}), "");
    EXPECT_FALSE(kit::runNow("/usr/bin/git", {"rev-parse", "--verify", "HEAD"}, fresh).ok());
}

struct IdentityCase {
    const char *name;
    /// Where git finds an e-mail address: "global", "local" or "none".
    const char *address;
    bool identityGiven;
    /// The commit's author, or empty when the commit must fail.
    const char *author;
    friend void PrintTo(const IdentityCase &c, std::ostream *os) { *os << c.name; }
};

class GitCommitIdentity : public GitCommitAll, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(GitCommitIdentity, TheIdentityIsUsedOnlyWhenGitKnowsNoAddress) {
    const IdentityCase c = GetParam();
    const std::string address = c.address;
    if (address != "global") {
        // Keep the name, drop the address; never guess one from the host name.
        kit::writeFile(home() / ".gitconfig", "[user]\n\tname = Test Person\n\tuseConfigOnly = true\n"
                                              "[url \"file://" +
                                                  github().string() + "/\"]\n\tinsteadOf = https://github.com/\n");
        setEnv("EMAIL", std::nullopt);
    }
    if (address == "local") git(work, {"config", "user.email", "local@example.com"});
    std::optional<Git::Identity> identity;
    if (c.identityGiven) identity = Git::Identity::of(GitHubUser{"ada", 42, "Ada Lovelace"});

    kit::writeFile(work / "new.txt", "new\n");
    const Outcome outcome = save(work, "Saved", identity);
    // An empty author means git must refuse the commit with its own line, and HEAD stays put.
    if (std::string(c.author).empty()) {
        EXPECT_EQ(outcome, Outcome::failure("fatal: no email was given and auto-detection is disabled"));
        EXPECT_EQ(head(), before);
        return;
    }
    EXPECT_EQ(outcome, Outcome::success());
    EXPECT_EQ(git(work, {"log", "-1", "--format=%an <%ae>"}), c.author);
    // The identity applies to this commit only; nothing is written into the repository's config.
    if (address == "none") {
        EXPECT_FALSE(kit::runNow("/usr/bin/git", {"config", "user.email"}, work).ok()) << "nothing written to config";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Author, GitCommitIdentity,
    ::testing::Values(IdentityCase{"GlobalAddressWins", "global", true, "Test Person <test@example.com>"},
                      IdentityCase{"RepositoryAddressWins", "local", true, "Test Person <local@example.com>"},
                      IdentityCase{"NoAddressTakesTheIdentity", "none", true,
                                   "Ada Lovelace <42+ada@users.noreply.github.com>"},
                      IdentityCase{"NeitherLeavesItToGit", "none", false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The display name is used when present; when it is missing or empty, the login takes its place.
TEST(GitIdentity, DisplayNameElseLoginAndTheNoReplyAddress) {
    EXPECT_EQ(Git::Identity::of(GitHubUser{"ada", 42, "Ada Lovelace"}),
              (Git::Identity{"Ada Lovelace", "42+ada@users.noreply.github.com"}));
    EXPECT_EQ(Git::Identity::of(GitHubUser{"ada", 42, std::nullopt}).name, "ada");
    EXPECT_EQ(Git::Identity::of(GitHubUser{"ada", 42, ""}).name, "ada");
}

// Half-done work: a commit now would carry the conflict markers to GitHub.

struct HalfDoneCase {
    const char *name;
    // Puts the clone into a half-done state before the test adds a new file.
    std::function<void(const fs::path &work)> leave;
    friend void PrintTo(const HalfDoneCase &c, std::ostream *os) { *os << c.name; }
};

class GitCommitHalfDone : public GitCommitAll, public ::testing::WithParamInterface<HalfDoneCase> {};

// GitHub's main is read first. Save must refuse with Kind::halfDone, and leave HEAD, the full
// staged listing (conflict stages included) and GitHub's main as they were.
TEST_P(GitCommitHalfDone, CommitsNothing) {
    const std::string onGitHub = git(github() / "acme/site.git", {"rev-parse", "main"});
    GetParam().leave(work);
    const std::string headBefore = head();
    const std::string index = git(work, {"ls-files", "--stage"});
    kit::writeFile(work / "new.txt", "new\n");

    EXPECT_EQ(save(work, "Saved"),
              Outcome::failure("A merge was left half-done. Open this project in Claude to finish it.",
                               Outcome::Kind::halfDone));
    EXPECT_EQ(head(), headBefore);
    EXPECT_EQ(git(work, {"ls-files", "--stage"}), index) << "nothing staged either";
    EXPECT_EQ(git(github() / "acme/site.git", {"rev-parse", "main"}), onGitHub);
}

namespace {

// conflicts::name supplies the case's printed name; conflicts::leave runs only when the test calls
// `leave`.
HalfDoneCase conflictCase(conflicts::How how) {
    return {conflicts::name(how), [how](const fs::path &work) { conflicts::leave(work, how); }};
}

/// A rebase, cherry-pick or `am` that stopped on README.md.
std::function<void(const fs::path &)> stopped(QStringList command) {
    // Branch other and main both change README.md, so replaying one on the other stops on it; the
    // command must fail, which shows it stopped.
    return [command](const fs::path &work) {
        git(work, {"checkout", "-q", "-b", "other"});
        kit::writeFile(work / "README.md", "other\n");
        git(work, {"commit", "-qam", "other"});
        const fs::path patch = work.parent_path() / "other.patch";
        // other's commit is saved as a patch beside the clone before switching back, and {patch}
        // in the command is replaced with its path.
        kit::writeFile(patch, git(work, {"format-patch", "-1", "--stdout"}) + "\n");
        git(work, {"checkout", "-q", "main"});
        kit::writeFile(work / "README.md", "main\n");
        git(work, {"commit", "-qam", "main"});
        QStringList full = command;
        full.replaceInStrings("{patch}", QString::fromStdString(patch.string()));
        EXPECT_FALSE(kit::runNow("/usr/bin/git", full, work).ok());
    };
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Waiting, GitCommitHalfDone,
                         ::testing::Values(conflictCase(conflicts::How::stashPop),
                                           conflictCase(conflicts::How::stashApply),
                                           conflictCase(conflicts::How::mergeSquash),
                                           conflictCase(conflicts::How::merge),
                                           HalfDoneCase{"MergeResolvedButNotCommitted",
                                                        [](const fs::path &work) {
                                                            // The conflict is resolved and staged but not
                                                            // committed, which must still count as half-done.
                                                            conflicts::leave(work, conflicts::How::merge);
                                                            kit::writeFile(work / "README.md", "resolved\n");
                                                            git(work, {"add", "README.md"});
                                                        }},
                                           HalfDoneCase{"Rebase", stopped({"rebase", "other"})},
                                           HalfDoneCase{"CherryPick", stopped({"cherry-pick", "other"})},
                                           HalfDoneCase{"Revert", stopped({"revert", "--no-edit", "HEAD~1"})},
                                           HalfDoneCase{"Am", stopped({"am", "-3", "{patch}"})}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GitCommitAll, NoActionReachesTheRepositoryOfAFolderAbove) {
    // A plain folder inside the clone: git alone would act on the clone around it.
    const fs::path plain = work / "notes";
    kit::writeFile(plain / "todo.txt", "x\n");
    const Outcome refused = Outcome::failure(
        "This folder has no git data of its own, so nothing was changed. Open it in Claude to sort it out.");
    // Save, pull, push and sync all give the same refusal. The clone keeps its HEAD, and the only
    // status is notes/ untracked.
    EXPECT_EQ(save(plain, "Saved"), refused);
    EXPECT_EQ(QCoro::waitFor(Git::pull(plain)), refused);
    EXPECT_EQ(QCoro::waitFor(Git::push(plain, true)), refused);
    EXPECT_EQ(QCoro::waitFor(Git::sync(plain, "Synced", std::nullopt)), refused);
    EXPECT_EQ(head(), before);
    EXPECT_EQ(git(work, {"status", "--porcelain"}), "?? notes/");
}

TEST_F(GitCommitAll, OnNoBranchNothingIsSavedOrSynced) {
    // Given a detached HEAD with a change, we expect Save and Sync to refuse as for half-done work:
    // a commit there would vanish from sight once a branch is checked out again.
    git(work, {"checkout", "-q", "--detach"});
    kit::writeFile(work / "new.txt", "new\n");
    const Outcome refused =
        Outcome::failure("Not on a branch. Open this project in Claude to sort it out.", Outcome::Kind::notOnBranch);

    EXPECT_EQ(save(work, "Saved"), refused);
    EXPECT_EQ(QCoro::waitFor(Git::sync(work, "Synced", std::nullopt)), refused);
    EXPECT_EQ(head(), before);
    EXPECT_EQ(staged(), "");
    EXPECT_EQ(git(github() / "acme/site.git", {"rev-parse", "main"}), before);
}

// Given a project of 20,000 new files, we expect a Save to commit them all while the main thread
// (the window's) never holds its event loop up for longer than a moment: git works in its own
// processes and what it staged is measured on a worker. How a stall is told apart from a busy
// machine: kit/stall_watch.h.
// Held back: on a loaded machine the watch still sees 60-90 ms gaps during this Save that the
// Save's own main-thread steps do not account for (their processor time is under 1 ms); the cause
// is not found yet.
TEST_F(GitCommitAll, ALargeSaveKeepsTheMainThreadFree) {
    constexpr int files = 20'000;
    // i % 100 spreads the files over 100 album folders, e.g. file 250 goes to
    // album-50/tracks/take-250.
    for (int i = 0; i < files; ++i)
        kit::writeFile(work / "media" / ("album-" + std::to_string(i % 100)) / "tracks" / ("take-" + std::to_string(i)),
                       "x\n");
    // Measures main-thread gaps while Save runs. ticks() above zero shows the watch ran, and the
    // longest gap is recorded as a test property before being compared with kit::longestStall.
    kit::StallWatch watch;
    EXPECT_EQ(save(work, "Saved"), Outcome::success());
    RecordProperty("longestStallMs", static_cast<int>(watch.longest().count()));
    EXPECT_GT(watch.ticks(), 0);
    EXPECT_LT(watch.longest(), kit::longestStall) << watch.describe();
    EXPECT_EQ(git(work, {"status", "--porcelain"}), "");
    EXPECT_NE(head(), before);
}
