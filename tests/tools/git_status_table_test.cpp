// Every state a status check can answer, one named row per kind of repository. The expected
// values were first taken from the earlier reader (five git commands per check) and are kept
// here as the oracle for the one-command reader.

#include "kit/conflicts.h"
#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/git_sentences.h"

#include <QCoroTask>

#include <functional>

using kit::git;
namespace fs = std::filesystem;

class StatusTable;

namespace {

const QString halfDone = "A merge was left half-done. Open this project in Claude to finish it.";
const QString notOnBranch = "Not on a branch. Open this project in Claude to sort it out.";

struct StatusRow {
    const char *name;
    /// Shapes the test's clone of acme/site (or makes another folder) and answers the folder to check.
    std::function<fs::path(StatusTable &)> setup;
    LocalStatus expected;
    friend void PrintTo(const StatusRow &row, std::ostream *os) { *os << row.name; }
};

} // namespace

class StatusTable : public kit::RepoTest, public ::testing::WithParamInterface<StatusRow> {
public:
    void SetUp() override {
        RepoTest::SetUp();
        work = makeProject("acme", "site", home() / "Projects/site");
    }

    fs::path work;

    /// `count` commits on GitHub, fetched here.
    void behindBy(int count) {
        commitOnGitHub("acme", "site", count);
        git(work, {"fetch", "-q"});
    }
    void commitHere(const std::string &file = "local.txt") { commitFile(work, file, "local\n", "local"); }
    /// acme/part as the submodule "part", committed and pushed.
    void addSubmodule() {
        makeGitHubRepo("acme", "part");
        git(work,
            {"-c", "protocol.file.allow=always", "submodule", "add", "-q", "https://github.com/acme/part", "part"});
        git(work, {"commit", "-qm", "part"});
        git(work, {"push", "-q"});
    }
    fs::path freshFolder(const std::string &name) {
        const fs::path folder = home() / "Projects" / name;
        fs::create_directories(folder);
        return folder;
    }

    using kit::RepoTest::cloneFromGitHub;
    using kit::RepoTest::commitFile;
    using kit::RepoTest::commitOnGitHub;
    using kit::RepoTest::makeGitHubRepo;
    using kit::TempHome::home;
};

TEST_P(StatusTable, AnswersAsTheEarlierReaderDid) {
    const fs::path folder = GetParam().setup(*this);
    const LocalStatus status = QCoro::waitFor(Git::status(folder, false));
    EXPECT_EQ(status, GetParam().expected)
        << status.state.plainText().toStdString() << " on " << status.branch.value_or("no branch").toStdString();
}

namespace {

LocalStatus on(RepoState state, const char *branch) { return LocalStatus{std::move(state), QString(branch), false}; }
LocalStatus noBranch(RepoState state) { return LocalStatus{std::move(state), std::nullopt, false}; }

/// A commit of README.md here, a clashing one on GitHub, and `command` stopping on the clash.
std::function<fs::path(StatusTable &)> stoppedOnGitHubsCommit(QStringList command) {
    return [command](StatusTable &t) {
        t.commitFile(t.work, "README.md", "mine\n", "mine");
        t.commitOnGitHub("acme", "site", 1, "README.md");
        git(t.work, {"fetch", "-q"});
        EXPECT_FALSE(kit::runNow("/usr/bin/git", command, t.work).ok());
        return t.work;
    };
}

const StatusRow rows[] = {
    {"CleanClone", [](StatusTable &t) { return t.work; }, on(RepoState::upToDate(), "main")},
    {"ChangedAndNewFiles",
     [](StatusTable &t) {
         kit::writeFile(t.work / "README.md", "changed\n");
         kit::writeFile(t.work / "new.txt", "new\n");
         return t.work;
     },
     on(RepoState::unsaved(2, 0), "main")},
    {"NewFolderCountsOnce",
     [](StatusTable &t) {
         for (const char *name : {"a", "b", "c"})
             kit::writeFile(t.work / "fresh" / name, "x\n");
         return t.work;
     },
     on(RepoState::unsaved(1, 0), "main")},
    {"StagedRenameCountsOnce",
     [](StatusTable &t) {
         git(t.work, {"mv", "README.md", "READ-ME.md"});
         return t.work;
     },
     on(RepoState::unsaved(1, 0), "main")},
    {"AwkwardFileNamesCountOnceEach",
     [](StatusTable &t) {
         for (const std::string name : {"with space.txt", "line\nbreak.txt", "tab\there.txt", "\xff\xfe-bytes.bin",
                                        "quote\"d.txt", "# hash.txt"})
             kit::writeFile(t.work / name, "x\n");
         return t.work;
     },
     on(RepoState::unsaved(6, 0), "main")},
    {"DeletedFile",
     [](StatusTable &t) {
         fs::remove(t.work / "README.md");
         return t.work;
     },
     on(RepoState::unsaved(1, 0), "main")},
    {"UnpushedCommit",
     [](StatusTable &t) {
         t.commitHere();
         return t.work;
     },
     on(RepoState::unsaved(0, 1), "main")},
    {"Behind",
     [](StatusTable &t) {
         t.behindBy(3);
         return t.work;
     },
     on(RepoState::behind(3), "main")},
    {"BehindWithAChangedFile",
     [](StatusTable &t) {
         t.behindBy(1);
         kit::writeFile(t.work / "mine.txt", "x\n");
         return t.work;
     },
     on(RepoState::both(1, 1, 0), "main")},
    {"Diverged",
     [](StatusTable &t) {
         t.behindBy(2);
         t.commitHere();
         kit::writeFile(t.work / "mine.txt", "x\n");
         return t.work;
     },
     on(RepoState::both(2, 1, 1), "main")},
    {"DetachedHead",
     [](StatusTable &t) {
         git(t.work, {"checkout", "-q", "--detach"});
         return t.work;
     },
     noBranch(RepoState::attention(notOnBranch))},
    {"DetachedHeadWithChanges",
     [](StatusTable &t) {
         git(t.work, {"checkout", "-q", "--detach"});
         kit::writeFile(t.work / "new.txt", "x\n");
         return t.work;
     },
     noBranch(RepoState::attention(notOnBranch))},
    {"UpstreamOnAnotherRemote",
     [](StatusTable &t) {
         t.makeGitHubRepo("someone", "fork");
         t.commitOnGitHub("someone", "fork", 2);
         git(t.work, {"remote", "add", "fork", "https://github.com/someone/fork"});
         git(t.work, {"fetch", "-q", "fork"});
         git(t.work, {"checkout", "-q", "-b", "fork-main", "--track", "fork/main"});
         git(t.work, {"reset", "-q", "--hard", "HEAD~2"});
         t.commitHere("mine.txt");
         return t.work;
     },
     // Counted against the fork, and saved there, it would say nothing about GitHub.
     on(RepoState::attention(GitSentences::followsOtherRepository("fork-main", "fork/main")), "fork-main")},
    {"UpstreamIsALocalBranch",
     [](StatusTable &t) {
         git(t.work, {"checkout", "-q", "-b", "topic", "--track", "main"});
         t.commitHere();
         return t.work;
     },
     // Save would only move this computer's own "main".
     on(RepoState::attention(GitSentences::followsOtherRepository("topic", "main")), "topic")},
    {"BranchWithSlashesAndUpstream",
     [](StatusTable &t) {
         git(t.work, {"checkout", "-q", "-b", "feature/x"});
         git(t.work, {"push", "-q", "-u", "origin", "HEAD"});
         return t.work;
     },
     on(RepoState::upToDate(), "feature/x")},
    {"BranchWithoutUpstream",
     [](StatusTable &t) {
         git(t.work, {"checkout", "-q", "-b", "feature"});
         t.commitHere();
         kit::writeFile(t.work / "g.txt", "g\n");
         return t.work;
     },
     on(RepoState::noUpstream(1), "feature")},
    {"UnbornBranch",
     [](StatusTable &t) {
         const fs::path fresh = t.freshFolder("fresh");
         git(fresh, {"init", "-q"});
         kit::writeFile(fresh / "notes.txt", "x\n");
         kit::writeFile(fresh / "more.txt", "x\n");
         return fresh;
     },
     noBranch(RepoState::noUpstream(2))},
    {"NotAWorkingCopy",
     [](StatusTable &t) {
         const fs::path plain = t.freshFolder("plain");
         kit::writeFile(plain / "a.txt", "a\n");
         return plain;
     },
     noBranch(RepoState::noUpstream(0))},
    {"MissingFolder", [](StatusTable &t) { return t.home() / "Projects/missing"; }, noBranch(RepoState::noUpstream(0))},
    {"MergeStoppedOnAConflict", stoppedOnGitHubsCommit({"merge", "origin/main"}),
     noBranch(RepoState::attention(halfDone))},
    {"RebaseStoppedOnAConflict", stoppedOnGitHubsCommit({"rebase", "origin/main"}),
     noBranch(RepoState::attention(halfDone))},
    {"CherryPickStoppedOnAConflict", stoppedOnGitHubsCommit({"cherry-pick", "origin/main"}),
     noBranch(RepoState::attention(halfDone))},
    {"RevertStoppedOnAConflict",
     [](StatusTable &t) {
         t.commitFile(t.work, "README.md", "one\n", "one");
         t.commitFile(t.work, "README.md", "two\n", "two");
         EXPECT_FALSE(kit::runNow("/usr/bin/git", {"revert", "--no-edit", "HEAD~1"}, t.work).ok());
         return t.work;
     },
     noBranch(RepoState::attention(halfDone))},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Rows, StatusTable, ::testing::ValuesIn(rows),
                         [](const auto &info) { return std::string(info.param.name); });

// Where the one-command reader answers differently from the earlier one, on purpose.

class StatusMends : public StatusTable {};

TEST_P(StatusMends, AnswerWhatThePersonNeedsToKnow) {
    const fs::path folder = GetParam().setup(*this);
    const LocalStatus status = QCoro::waitFor(Git::status(folder, false));
    EXPECT_EQ(status, GetParam().expected)
        << status.state.plainText().toStdString() << " on " << status.branch.value_or("no branch").toStdString();
}

namespace {

StatusRow conflictRow(conflicts::How how) {
    // The earlier reader saw no marker and answered unsaved: Save would commit the conflict.
    return {conflicts::name(how),
            [how](StatusTable &t) {
                conflicts::leave(t.work, how);
                return t.work;
            },
            noBranch(RepoState::attention(halfDone))};
}

const StatusRow mends[] = {
    conflictRow(conflicts::How::stashPop),
    conflictRow(conflicts::How::stashApply),
    conflictRow(conflicts::How::mergeSquash),
    // The earlier reader answered the outer clone's state for these.
    {"PlainFolderInsideAClone",
     [](StatusTable &t) {
         kit::writeFile(t.work / "README.md", "changed\n");
         kit::writeFile(t.work / "inner/notes.txt", "x\n");
         return t.work / "inner";
     },
     noBranch(RepoState::noUpstream(0))},
    {"EmptyGitFolderInsideAClone",
     [](StatusTable &t) {
         kit::writeFile(t.work / "README.md", "changed\n");
         fs::create_directories(t.work / "inner/.git");
         return t.work / "inner";
     },
     noBranch(RepoState::attention(GitSentences::damagedGitData))},
    // git names the branch "heads/main" when a tag has its name too.
    {"BranchNamedLikeATag",
     [](StatusTable &t) {
         git(t.work, {"tag", "main"});
         return t.work;
     },
     on(RepoState::upToDate(), "main")},
    // Changes inside a submodule belong to its own repository: Save cannot commit them, so the
    // row counts them and says where they are.
    {"SubmoduleWithChangesOfItsOwn",
     [](StatusTable &t) {
         t.addSubmodule();
         kit::writeFile(t.work / "part/README.md", "changed inside\n");
         kit::writeFile(t.work / "part/new.txt", "new inside\n");
         return t.work;
     },
     on(RepoState::attention(GitSentences::changesInside(2, {"part"})), "main")},
    // A commit the submodule's GitHub lacks: saving the pointer would send what nobody can fetch.
    {"SubmoduleOnAnUnpublishedCommit",
     [](StatusTable &t) {
         t.addSubmodule();
         t.commitFile(t.work / "part", "inside.txt", "x\n");
         return t.work;
     },
     on(RepoState::attention(GitSentences::notOnItsGitHub({"part"})), "main")},
    {"SubmoduleOnAPublishedCommit",
     [](StatusTable &t) {
         t.addSubmodule();
         t.commitFile(t.work / "part", "inside.txt", "x\n");
         git(t.work / "part", {"push", "-q"});
         return t.work;
     },
     on(RepoState::unsaved(1, 0), "main")},
    // A branch GitHub deleted: publishing it again would bring it back where nobody looks.
    {"GoneUpstream",
     [](StatusTable &t) {
         git(t.work, {"push", "-q", "origin", "HEAD:refs/heads/trunk"});
         git(t.work, {"update-ref", "-d", "refs/remotes/origin/main"});
         kit::writeFile(t.work / "new.txt", "x\n");
         return t.work;
     },
     on(RepoState::attention(GitSentences::branchGone("main", std::nullopt)), "main")},
    // Nothing here and nothing on GitHub: nothing to do, until there is something to save.
    {"CloneOfAnEmptyRepository",
     [](StatusTable &t) {
         t.makeGitHubRepo("acme", "empty", true);
         return t.cloneFromGitHub("acme", "empty", t.home() / "Projects/empty");
     },
     noBranch(RepoState::upToDate())},
    // A branch of its own history beside GitHub's: publishing it would add an unrelated second one.
    {"OrphanBranchInARepositoryWithCommits",
     [](StatusTable &t) {
         git(t.work, {"checkout", "-q", "--orphan", "fresh"});
         return t.work;
     },
     noBranch(RepoState::attention(GitSentences::startedSeparately(QString("main"))))},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Rows, StatusMends, ::testing::ValuesIn(mends),
                         [](const auto &info) { return std::string(info.param.name); });
