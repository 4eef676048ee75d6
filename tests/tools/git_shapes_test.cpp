// Repositories as people have them: a folder started apart from its GitHub repository, a
// default branch GitHub renamed, a branch following one of another name, a GitHub remote not
// called origin, an empty repository. Real git against bare "GitHub" repositories.

#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/git_sentences.h"
#include "tools/github_owner.h"

#include <QCoroTask>

#include <functional>

using kit::git;
namespace fs = std::filesystem;

class Shapes : public kit::RepoTest {
public:
    // The owner is set before the bare repository is made, and `bare` is what `onGitHub` reads, so
    // a test that works on another repository must reassign it, as the empty-repository test does.
    void SetUp() override {
        RepoTest::SetUp();
        GitHub::setOwner(QString("acme"));
        bare = makeGitHubRepo("acme", "site");
    }

    // Most tests take GitHub's default to be "main". Passing `std::nullopt` is the case where
    // GitHub's default is not known, which still yields a sentence, as the renamed-branch test
    // shows.
    LocalStatus check(const fs::path &folder, std::optional<QString> githubDefault = QString("main")) {
        return QCoro::waitFor(Git::status(folder, true, std::move(githubDefault)));
    }
    // If the commit fails, its Outcome is returned and no push is tried, so a failure may come
    // from either step. `setUpstream` is handed straight to `Git::push`.
    Outcome save(const fs::path &folder, bool setUpstream) {
        const Outcome committed = QCoro::waitFor(Git::commitAll(folder, "Saved from test", std::nullopt));
        if (!committed.succeeded()) return committed;
        return QCoro::waitFor(Git::push(folder, setUpstream));
    }
    /// The branches GitHub holds, with their commits.
    std::string onGitHub() { return git(bare, {"for-each-ref", "--format=%(refname) %(objectname)", "refs/heads"}); }
    /// `git init` with `branch` in a new folder of the projects folder, origin set to acme/site.
    fs::path initHere(const char *branch) {
        // Uses the same Projects/site path that the clones use. `-b` names the unborn branch, so a
        // case that never commits has no branch yet.
        const fs::path folder = home() / "Projects/site";
        fs::create_directories(folder);
        git(folder, {"init", "-q", "-b", branch});
        git(folder, {"remote", "add", "origin", "https://github.com/acme/site"});
        return folder;
    }

    using kit::RepoTest::cloneFromGitHub;
    using kit::RepoTest::commitFile;
    using kit::TempHome::home;

    fs::path bare;
};

// A folder whose history has nothing in common with GitHub's can be neither pushed nor pulled:
// the check says so, and a push with the upstream set sends nothing.

namespace {

// `branch` is the branch the check should report; it is `std::nullopt` where nothing was
// committed. `sentence` is the expected attention text. `PrintTo` makes gtest print the case name
// rather than the struct's bytes.
struct ApartCase {
    const char *name;
    std::function<fs::path(Shapes &)> setup;
    std::optional<QString> branch;
    QString sentence;
    friend void PrintTo(const ApartCase &c, std::ostream *os) { *os << c.name; }
};

// Two starting branch names, each with and without a commit. With no commit on "trunk", the
// expected sentence is still `startedSeparately("main")`, not `secondBranch`.
const ApartCase apartCases[] = {
    // Created on GitHub with a README, then `git init` here and committed.
    {"OwnHistoryBesideGitHubsBranchOfTheSameName",
     [](Shapes &t) {
         const fs::path folder = t.initHere("main");
         t.commitFile(folder, "notes.txt", "mine\n");
         return folder;
     },
     QString("main"), GitSentences::startedSeparately(QString("main"))},
    {"NoHistoryYetBesideGitHubsWork",
     [](Shapes &t) {
         const fs::path folder = t.initHere("main");
         kit::writeFile(folder / "notes.txt", "mine\n");
         return folder;
     },
     std::nullopt, GitSentences::startedSeparately(QString("main"))},
    // GitHub's default is another branch: a push would add a second, unrelated one.
    {"OwnHistoryOnABranchGitHubDoesNotHave",
     [](Shapes &t) {
         const fs::path folder = t.initHere("trunk");
         t.commitFile(folder, "notes.txt", "mine\n");
         return folder;
     },
     QString("trunk"), GitSentences::secondBranch(QString("trunk"), QString("main"))},
    {"NoHistoryOnABranchGitHubDoesNotHave",
     [](Shapes &t) {
         const fs::path folder = t.initHere("trunk");
         kit::writeFile(folder / "notes.txt", "mine\n");
         return folder;
     },
     std::nullopt, GitSentences::startedSeparately(QString("main"))},
};

} // namespace

class StartedApart : public Shapes, public ::testing::WithParamInterface<ApartCase> {};

TEST_P(StartedApart, SaysSoAndSendsNothing) {
    const fs::path folder = GetParam().setup(*this);
    // Recorded before the check and the save, so the final comparison shows that neither step
    // moved any branch on GitHub.
    const std::string before = onGitHub();

    const LocalStatus status = check(folder);
    EXPECT_EQ(status.state, RepoState::attention(GetParam().sentence)) << status.state.plainText().toStdString();
    EXPECT_EQ(status.branch, GetParam().branch);
    // The repository needs attention, yet no action is offered, since neither push nor pull could
    // succeed.
    EXPECT_FALSE(status.state.needsAction()) << "no button that cannot work";

    // Auto-save still pushes with the upstream set: nothing reaches GitHub.
    const Outcome saved = save(folder, true);
    // Even with the upstream set, the push is refused as not publishable and left to the person,
    // rather than creating a branch.
    EXPECT_EQ(saved.failureKind(), Outcome::Kind::notPublishable) << saved.text().toStdString();
    EXPECT_TRUE(saved.waitsForPerson());
    EXPECT_EQ(onGitHub(), before);
}

// Each instance is named after its case, for example
// StartedApart/...OwnHistoryBesideGitHubsBranchOfTheSameName.
INSTANTIATE_TEST_SUITE_P(Shapes, StartedApart, ::testing::ValuesIn(apartCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Shapes, ABranchGrownFromGitHubsWorkIsStillPublished) {
    const fs::path work = cloneFromGitHub("acme", "site", home() / "Projects/site");
    git(work, {"checkout", "-q", "-b", "feature"});
    commitFile(work, "feature.txt", "x\n");
    // The feature branch shares GitHub's history and has one commit but no uncommitted files, so
    // `noUpstream(0)`: the count is of changed files, not commits.
    EXPECT_EQ(check(work).state, RepoState::noUpstream(0));
    EXPECT_EQ(save(work, true), Outcome::success());
    // The push with the upstream set created "feature" on GitHub at exactly the local HEAD.
    EXPECT_EQ(git(bare, {"rev-parse", "feature"}), git(work, {"rev-parse", "HEAD"}));
    EXPECT_EQ(check(work).state, RepoState::upToDate());
}

TEST_F(Shapes, ARenamedDefaultBranchIsNamedAndTheOldOneNeverComesBack) {
    const fs::path work = cloneFromGitHub("acme", "site", home() / "Projects/site");
    // GitHub renames main to trunk: the old branch is gone there.
    git(bare, {"branch", "-m", "main", "trunk"});
    // Renaming the branch in the bare repository and pointing its HEAD at "trunk" is how the test
    // plays GitHub's rename. The local clone still believes its upstream is main.
    git(bare, {"symbolic-ref", "HEAD", "refs/heads/trunk"});
    kit::writeFile(work / "notes.txt", "unsaved\n");

    const LocalStatus renamed = check(work, QString("trunk"));
    EXPECT_EQ(renamed.state, RepoState::attention(GitSentences::branchGone("main", QString("trunk"))))
        << renamed.state.plainText().toStdString();
    EXPECT_EQ(renamed.branch, "main");
    EXPECT_FALSE(renamed.offline);
    // Without GitHub's word on its default, the sentence still says the branch is gone.
    EXPECT_EQ(check(work, std::nullopt).state, RepoState::attention(GitSentences::branchGone("main", std::nullopt)));

    // Both push modes are tried, because a push that sets the upstream is the one that could
    // re-create "main" on GitHub.
    for (const bool setUpstream : {false, true}) {
        const Outcome saved = save(work, setUpstream);
        EXPECT_EQ(saved.failureKind(), Outcome::Kind::notPublishable) << saved.text().toStdString();
        EXPECT_EQ(onGitHub().find("refs/heads/main"), std::string::npos) << "re-created on GitHub";
    }
}

TEST_F(Shapes, ABranchFollowingOneOfAnotherNameSavesAndSyncsToIt) {
    const fs::path work = cloneFromGitHub("acme", "site", home() / "Projects/site");
    // The branch "work" follows `origin/main`, a branch of another name.
    git(work, {"checkout", "-q", "-b", "work", "origin/main"});
    kit::writeFile(work / "notes.txt", "mine\n");
    // `unsaved(1, 0)`: one changed file and no unpushed commits.
    EXPECT_EQ(check(work).state, RepoState::unsaved(1, 0));

    // A push without setting the upstream must send "work" to "main", its upstream, and must not
    // create a "work" branch on GitHub.
    EXPECT_EQ(save(work, false), Outcome::success());
    EXPECT_EQ(git(bare, {"rev-parse", "main"}), git(work, {"rev-parse", "HEAD"}));
    EXPECT_EQ(onGitHub().find("refs/heads/work"), std::string::npos);
    EXPECT_EQ(check(work).state, RepoState::upToDate());

    commitOnGitHub("acme", "site", 1);
    kit::writeFile(work / "more.txt", "more\n");
    // GitHub is one commit ahead and there is a local change, so Sync must both bring in that
    // commit and publish to "main", ending level with GitHub.
    EXPECT_EQ(QCoro::waitFor(Git::sync(work, "Saved from test", std::nullopt)), Outcome::success());
    EXPECT_EQ(git(bare, {"rev-parse", "main"}), git(work, {"rev-parse", "HEAD"}));
    EXPECT_EQ(check(work).state, RepoState::upToDate());
}

TEST_F(Shapes, AGitHubRemoteNotCalledOriginIsFetchedAndPublishedTo) {
    const fs::path work = cloneFromGitHub("acme", "site", home() / "Projects/site");
    // After the rename, no remote called origin exists, so a check that fetched only from origin
    // would find nothing.
    git(work, {"remote", "rename", "origin", "github"});
    commitOnGitHub("acme", "site", 2);

    const LocalStatus behind = check(work);
    // `behind(2)` proves the check fetched through the "github" remote.
    EXPECT_EQ(behind.state, RepoState::behind(2));
    EXPECT_FALSE(behind.offline) << "fetched from a remote that does not exist";

    EXPECT_EQ(QCoro::waitFor(Git::pull(work)), Outcome::success());
    git(work, {"checkout", "-q", "-b", "feature"});
    kit::writeFile(work / "feature.txt", "x\n");
    // One new file on an unpublished branch gives `noUpstream(1)`.
    EXPECT_EQ(check(work).state, RepoState::noUpstream(1));
    EXPECT_EQ(save(work, true), Outcome::success());
    EXPECT_EQ(git(bare, {"rev-parse", "feature"}), git(work, {"rev-parse", "HEAD"}));
    // The upstream set by the push names the renamed remote.
    EXPECT_EQ(git(work, {"rev-parse", "--abbrev-ref", "feature@{u}"}), "github/feature");
}

TEST_F(Shapes, AnEmptyRepositoryOnceDownloadedHasNothingToDoUntilSomethingIsSaved) {
    makeGitHubRepo("acme", "empty", true);
    // The test works on the empty repository, so `bare` must point to it for the later rev-parse
    // to read it.
    bare = github() / "acme/empty.git";
    const fs::path work = cloneFromGitHub("acme", "empty", home() / "Projects/empty");

    const LocalStatus empty = check(work);
    // With nothing here and nothing on GitHub, the check reports up to date and offers no action.
    EXPECT_EQ(empty.state, RepoState::upToDate()) << empty.state.plainText().toStdString();
    EXPECT_FALSE(empty.state.needsAction());

    kit::writeFile(work / "first.txt", "first\n");
    // One new file gives `noUpstream(1)`, since there is no branch on GitHub to follow yet.
    EXPECT_EQ(check(work).state, RepoState::noUpstream(1));
    EXPECT_EQ(save(work, true), Outcome::success());
    // The first save creates "main" on GitHub at the local HEAD, after which the clone is up to
    // date.
    EXPECT_EQ(git(bare, {"rev-parse", "main"}), git(work, {"rev-parse", "HEAD"}));
    EXPECT_EQ(check(work).state, RepoState::upToDate());
}
