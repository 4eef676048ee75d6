// Checkouts as people nest and split them: a sparse checkout with new files outside it, other
// working copies inside a project, a branch that follows another repository, a clone whose git
// folder lives elsewhere. Real git against bare "GitHub" repositories.

#include "kit/git_fixture.h"
#include "kit/wait.h"
#include "store/scanner.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/git_sentences.h"
#include "tools/github_owner.h"

#include <QCoroTask>

using kit::git;
namespace fs = std::filesystem;

class Nested : public kit::RepoTest {
public:
    void SetUp() override {
        RepoTest::SetUp();
        GitHub::setOwner(QString("acme"));
        bare = makeGitHubRepo("acme", "site");
        work = cloneFromGitHub("acme", "site", home() / "Projects/site");
    }

    LocalStatus check(const fs::path &folder) { return QCoro::waitFor(Git::status(folder, true, QString("main"))); }
    Outcome save(const fs::path &folder) {
        const Outcome committed = QCoro::waitFor(Git::commitAll(folder, "Saved from test", std::nullopt));
        if (!committed.succeeded()) return committed;
        const Outcome pushed = QCoro::waitFor(Git::push(folder, false));
        return pushed.succeeded() ? committed : pushed;
    }
    Outcome sync(const fs::path &folder) { return QCoro::waitFor(Git::sync(folder, "Saved from test", std::nullopt)); }
    /// Every entry of GitHub's main, with its mode.
    std::string treeOnGitHub() { return git(bare, {"ls-tree", "-r", "main"}); }
    std::string staged(const fs::path &folder) { return git(folder, {"diff", "--cached", "--name-only"}); }

    fs::path bare;
    fs::path work;
};

TEST_F(Nested, ASparseCheckoutSavesWhatItHoldsAndSaysWhatWasLeft) {
    commitFile(work, "in/a.txt", "a\n");
    commitFile(work, "out/b.txt", "b\n");
    git(work, {"push", "-q"});
    git(work, {"sparse-checkout", "set", "in"});
    ASSERT_FALSE(fs::exists(work / "out/b.txt"));
    kit::writeFile(work / "in/a.txt", "edited\n");
    kit::writeFile(work / "out/new/n.txt", "new\n");

    const QStringList left{"out/new/n.txt"};
    EXPECT_EQ(save(work), Outcome::partly(GitSentences::leftOut({}, left, true)));
    EXPECT_EQ(git(bare, {"show", "main:in/a.txt"}), "edited");
    EXPECT_EQ(staged(work), "") << "left staged";
    EXPECT_EQ(treeOnGitHub().find("out/new"), std::string::npos);

    // Nothing else to save: nothing is committed, and it is said again.
    const std::string before = git(bare, {"rev-parse", "main"});
    EXPECT_EQ(save(work), Outcome::partly(GitSentences::leftOut({}, left, false)));
    EXPECT_EQ(git(bare, {"rev-parse", "main"}), before);

    // Sync saves, takes in GitHub's work and sends, and says the same.
    commitOnGitHub("acme", "site", 1);
    kit::writeFile(work / "in/c.txt", "c\n");
    EXPECT_EQ(sync(work), Outcome::partly(GitSentences::leftOut({}, left, true)));
    EXPECT_EQ(git(bare, {"show", "main:in/c.txt"}), "c");
    EXPECT_EQ(git(bare, {"rev-parse", "main"}), git(work, {"rev-parse", "HEAD"}));
    EXPECT_EQ(staged(work), "");
}

TEST_F(Nested, OtherWorkingCopiesInsideAreLeftOutNeverSavedAsPointers) {
    // A linked worktree of the project itself, and a clone inside a new folder.
    git(work, {"worktree", "add", "-q", "-b", "other", "wt2"});
    cloneFromGitHub("acme", "site", work / "tools/copy");
    kit::writeFile(work / "tools/notes.txt", "notes\n");
    kit::writeFile(work / "wt2/inside.txt", "its own\n");

    const QStringList copies{"tools/copy", "wt2"};
    EXPECT_EQ(save(work), Outcome::partly(GitSentences::leftOut(copies, {}, true)));
    const std::string tree = treeOnGitHub();
    EXPECT_NE(tree.find("tools/notes.txt"), std::string::npos);
    EXPECT_EQ(tree.find("160000"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("wt2"), std::string::npos) << tree;
    EXPECT_EQ(staged(work), "");

    const std::string before = git(bare, {"rev-parse", "main"});
    EXPECT_EQ(sync(work), Outcome::partly(GitSentences::leftOut(copies, {}, false)));
    EXPECT_EQ(git(bare, {"rev-parse", "main"}), before);
    EXPECT_EQ(git(work, {"ls-files", "-s"}).find("160000"), std::string::npos);
}

TEST_F(Nested, ABranchFollowingAnotherRepositoryIsNeitherSentThereNorCountedAgainstIt) {
    // `main` follows upstream/main, a fork of the project elsewhere.
    const fs::path fork = github() / "other/site.git";
    git(github(),
        {"clone", "-q", "--bare", QString::fromStdString(bare.string()), QString::fromStdString(fork.string())});
    git(work, {"remote", "add", "upstream", "https://github.com/other/site"});
    git(work, {"fetch", "-q", "upstream"});
    git(work, {"branch", "-q", "-u", "upstream/main"});
    kit::writeFile(work / "notes.txt", "mine\n");
    const std::string forkBefore = git(fork, {"rev-parse", "main"});
    const std::string ownBefore = git(bare, {"rev-parse", "main"});

    const RepoState attention = RepoState::attention(GitSentences::followsOtherRepository("main", "upstream/main"));
    const LocalStatus status = check(work);
    EXPECT_EQ(status.state, attention) << status.state.plainText().toStdString();
    EXPECT_EQ(status.branch, "main");

    // Auto-save and Sync all act on a state they saw before: nothing reaches either repository.
    const Outcome pushed = save(work);
    EXPECT_EQ(pushed.failureKind(), Outcome::Kind::notPublishable) << pushed.text().toStdString();
    EXPECT_TRUE(pushed.waitsForPerson());
    const Outcome synced = sync(work);
    EXPECT_EQ(synced.failureKind(), Outcome::Kind::notPublishable) << synced.text().toStdString();
    EXPECT_EQ(git(fork, {"rev-parse", "main"}), forkBefore);
    EXPECT_EQ(git(bare, {"rev-parse", "main"}), ownBefore);

    // The owner's new commits would never be counted against the other repository.
    commitOnGitHub("acme", "site", 1);
    EXPECT_EQ(check(work).state, attention);
}

TEST_F(Nested, ACloneWithItsGitFolderElsewhereIsTheProjectAndItsWorktreeStaysWhatItIs) {
    const fs::path apart = home() / "Elsewhere/apart";
    fs::create_directories(home() / "gitdirs");
    git(home(), {"clone", "-q", "--separate-git-dir", QString::fromStdString((home() / "gitdirs/apart.git").string()),
                 "https://github.com/acme/site", QString::fromStdString(apart.string())});
    ASSERT_TRUE(fs::is_regular_file(apart / ".git"));
    git(apart,
        {"worktree", "add", "-q", "-b", "other", QString::fromStdString((home() / "Elsewhere/linked").string())});
    git(work,
        {"worktree", "add", "-q", "-b", "second", QString::fromStdString((home() / "Elsewhere/linked2").string())});

    const std::map<QString, QString> found = kit::aside([&] { return Scanner::scan(home() / "Elsewhere"); });
    EXPECT_EQ(found, (std::map<QString, QString>{{"site", "apart"}}));
    EXPECT_EQ(Scanner::repoName(apart), "site");
    EXPECT_EQ(Scanner::repoName(home() / "Elsewhere/linked"), std::nullopt);

    // Checked and saved like any other clone, in its own repository.
    EXPECT_EQ(check(apart).state, RepoState::upToDate());
    kit::writeFile(apart / "notes.txt", "notes\n");
    EXPECT_EQ(check(apart).state, RepoState::unsaved(1, 0));
    EXPECT_EQ(save(apart), Outcome::success());
    EXPECT_EQ(git(bare, {"rev-parse", "main"}), git(apart, {"rev-parse", "HEAD"}));
}
