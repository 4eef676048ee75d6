// Projects with a submodule: acme/site names acme/lib at "lib". What waits inside lib is counted
// and named; a pointer the person did not move is never saved back over a teammate's; one that
// names work lib's GitHub lacks is never sent.

#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/git_sentences.h"

#include <QCoroTask>

using kit::git;
namespace fs = std::filesystem;

namespace {

LocalStatus statusOf(const fs::path &folder) { return QCoro::waitFor(Git::status(folder, false)); }
Outcome save(const fs::path &folder) { return QCoro::waitFor(Git::commitAll(folder, "Saved", std::nullopt)); }

const QStringList lib{"lib"};

} // namespace

class Submodules : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        // git fetches a submodule from a local folder only when told it may.
        kit::writeFile(home() / ".gitconfig",
                       kit::readFile(home() / ".gitconfig") + "[protocol \"file\"]\n\tallow = always\n");
        makeGitHubRepo("acme", "lib");
        work = makeProject("acme", "site", home() / "Projects/site");
        git(work, {"submodule", "add", "-q", "https://github.com/acme/lib", "lib"});
        git(work, {"commit", "-qm", "lib"});
        git(work, {"push", "-q"});
        first = pointerOnGitHub();
    }

    /// A teammate moves lib on, on GitHub, and the project to it: answers lib's new commit.
    std::string teammateMovesLib() {
        const fs::path theirs = home() / "teammate/site";
        git(home(), {"clone", "-q", "--recurse-submodules", "https://github.com/acme/site",
                     QString::fromStdString(theirs.string())});
        git(theirs / "lib", {"checkout", "-q", "main"});
        commitFile(theirs / "lib", "feature.txt", "theirs\n", "their feature");
        git(theirs / "lib", {"push", "-q"});
        git(theirs, {"commit", "-qam", "newer lib"});
        git(theirs, {"push", "-q"});
        return git(theirs / "lib", {"rev-parse", "HEAD"});
    }

    /// The commit GitHub's site names for lib.
    std::string pointerOnGitHub() { return git(github() / "acme/site.git", {"rev-parse", "main:lib"}); }
    std::string pointerHere() { return git(work, {"rev-parse", "HEAD:lib"}); }
    std::string libHead() { return git(work / "lib", {"rev-parse", "HEAD"}); }

    fs::path work;
    std::string first;
};

TEST_F(Submodules, ChangesInsideCountAndSayWhere) {
    // Given an edited and a new file inside lib, we expect both counted and lib named (Save
    // cannot save inside it), not "Up to date"; with a change of the project's own too, Save
    // saves that one and leaves lib's for lib.
    kit::writeFile(work / "lib/README.md", "edited inside\n");
    kit::writeFile(work / "lib/notes.txt", "new inside\n");
    EXPECT_EQ(statusOf(work), (LocalStatus{RepoState::attention(GitSentences::changesInside(2, lib)), "main", false}));

    kit::writeFile(work / "site.txt", "the project's own\n");
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(3, 0));
    EXPECT_EQ(save(work), Outcome::success());
    EXPECT_EQ(git(work, {"show", "--name-only", "--format=", "HEAD"}), "site.txt");
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(2, 1)) << "lib's changes still count beside the commit";
    EXPECT_EQ(QCoro::waitFor(Git::push(work, false)), Outcome::success());
    EXPECT_EQ(statusOf(work).state, RepoState::attention(GitSentences::changesInside(2, lib)));
}

TEST_F(Submodules, ChangesInSeveralSubmodulesNameEach) {
    makeGitHubRepo("acme", "docs");
    git(work, {"submodule", "add", "-q", "https://github.com/acme/docs", "docs"});
    git(work, {"commit", "-qm", "docs"});
    git(work, {"push", "-q"});
    kit::writeFile(work / "lib/a.txt", "a\n");
    kit::writeFile(work / "docs/b.txt", "b\n");
    EXPECT_EQ(statusOf(work).state, RepoState::attention(GitSentences::changesInside(2, {"docs", "lib"})));
}

struct TakeIn {
    const char *name;
    std::function<Outcome(const fs::path &)> action;
    friend void PrintTo(const TakeIn &row, std::ostream *os) { *os << row.name; }
};

class SubmodulesTakenIn : public Submodules, public ::testing::WithParamInterface<TakeIn> {};

TEST_P(SubmodulesTakenIn, BringLibAlongAndNeverSaveTheOldPointerBack) {
    // Given a teammate's newer lib on GitHub, we expect Pull (and Sync) to bring lib to it, the
    // project to read up to date, and a later Save to leave GitHub's pointer alone.
    const std::string theirs = teammateMovesLib();
    EXPECT_EQ(GetParam().action(work), Outcome::success());
    EXPECT_EQ(libHead(), theirs);
    EXPECT_EQ(statusOf(work).state, RepoState::upToDate());

    kit::writeFile(work / "site.txt", "mine\n");
    EXPECT_EQ(save(work), Outcome::success());
    EXPECT_EQ(QCoro::waitFor(Git::push(work, false)), Outcome::success());
    EXPECT_EQ(pointerOnGitHub(), theirs);
}

INSTANTIATE_TEST_SUITE_P(
    Each, SubmodulesTakenIn,
    ::testing::Values(TakeIn{"Pull", [](const fs::path &f) { return QCoro::waitFor(Git::pull(f)); }},
                      TakeIn{"Sync", [](const fs::path &f) { return QCoro::waitFor(Git::sync(f, "Saved", {})); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Submodules, ALibWithChangesOfItsOwnIsLeftAndSaid) {
    // Given a teammate's newer lib and an edit inside lib here, we expect Pull to move the project
    // but leave lib and the edit as they are, the row to say so, and Save to push nothing back.
    const std::string theirs = teammateMovesLib();
    kit::writeFile(work / "lib/README.md", "mine, unsaved\n");
    EXPECT_EQ(QCoro::waitFor(Git::pull(work)), Outcome::success());
    EXPECT_EQ(libHead(), first);
    EXPECT_EQ(kit::readFile(work / "lib/README.md"), "mine, unsaved\n");
    EXPECT_EQ(pointerHere(), theirs);
    EXPECT_EQ(statusOf(work).state, RepoState::attention(GitSentences::leftBehindWithChanges(lib)));

    const std::string head = git(work, {"rev-parse", "HEAD"});
    EXPECT_EQ(save(work), Outcome::success());
    EXPECT_EQ(git(work, {"rev-parse", "HEAD"}), head) << "nothing of the person's to save";

    // Once the edit is set aside, Pull is what is offered, and it brings lib along.
    git(work / "lib", {"checkout", "-q", "--", "README.md"});
    EXPECT_EQ(statusOf(work).state, RepoState::behind(1));
    EXPECT_EQ(QCoro::waitFor(Git::pull(work)), Outcome::success());
    EXPECT_EQ(libHead(), theirs);
    EXPECT_EQ(statusOf(work).state, RepoState::upToDate());
}

TEST_F(Submodules, APullOfThePersonsOwnNeverSendsTheOldPointerBack) {
    // Given the person pulled with their own git (lib stays behind), we expect Save of another
    // change to keep GitHub's pointer, not undo the teammate's update.
    const std::string theirs = teammateMovesLib();
    git(work, {"pull", "-q", "--no-recurse-submodules"});
    EXPECT_EQ(statusOf(work).state, RepoState::behind(1));
    kit::writeFile(work / "site.txt", "mine\n");
    EXPECT_EQ(statusOf(work).state, RepoState::both(1, 1, 0));
    EXPECT_EQ(save(work), Outcome::success());
    EXPECT_EQ(QCoro::waitFor(Git::push(work, false)), Outcome::success());
    EXPECT_EQ(pointerOnGitHub(), theirs);
    EXPECT_EQ(git(work, {"show", "--name-only", "--format=", "HEAD"}), "site.txt");
}

TEST_F(Submodules, ANewCommitInsideGoesOutOnlyOnceLibsGitHubHasIt) {
    // Given a commit inside lib that lib's GitHub lacks, we expect no Save to name it (a fresh
    // download could not fetch it) and a sentence that says why; once lib's GitHub has it, Save
    // saves the pointer as usual.
    git(work / "lib", {"checkout", "-q", "main"});
    commitFile(work / "lib", "inside.txt", "x\n", "inside");
    const std::string inside = libHead();
    EXPECT_EQ(statusOf(work).state, RepoState::attention(GitSentences::notOnItsGitHub(lib)));
    const std::string head = git(work, {"rev-parse", "HEAD"});
    const Outcome refused = save(work);
    EXPECT_EQ(refused, Outcome::failure(GitSentences::notOnItsGitHub(lib), Outcome::Kind::notPublishable));
    EXPECT_TRUE(refused.waitsForPerson());
    EXPECT_EQ(git(work, {"rev-parse", "HEAD"}), head);

    // Another change still saves, without the pointer.
    kit::writeFile(work / "site.txt", "mine\n");
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(1, 0));
    EXPECT_EQ(save(work), Outcome::success());
    EXPECT_EQ(pointerHere(), first);
    EXPECT_EQ(git(work, {"diff", "--cached", "--name-only"}), "") << "nothing left staged";

    git(work / "lib", {"push", "-q"});
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(1, 1));
    EXPECT_EQ(save(work), Outcome::success());
    EXPECT_EQ(pointerHere(), inside);
}

TEST_F(Submodules, APointerCommittedElsewhereIsNotSentBeforeLibsGitHubHasIt) {
    // Given the person committed lib's new pointer with their own git, before lib's GitHub has
    // the commit, we expect the push to send nothing and say why; once lib's is sent, it goes.
    git(work / "lib", {"checkout", "-q", "main"});
    commitFile(work / "lib", "inside.txt", "x\n", "inside");
    git(work, {"commit", "-qam", "newer lib"});
    EXPECT_EQ(QCoro::waitFor(Git::push(work, false)), Outcome::failure(GitSentences::pointerNotSent(lib)));
    EXPECT_EQ(pointerOnGitHub(), first);

    git(work / "lib", {"push", "-q"});
    EXPECT_EQ(QCoro::waitFor(Git::push(work, false)), Outcome::success());
    EXPECT_EQ(pointerOnGitHub(), libHead());
}
