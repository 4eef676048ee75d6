// A check or an action works on exactly the folder's own repository, or on nothing. Each row
// makes one hostile project folder inside another clone (damaged git data, settings that lead
// elsewhere, a pipe or a device where git's small files should be) and expects the status check
// to end at once in an attention sentence, every action to refuse with it, and nothing in the
// clone around it, on GitHub or in the folders above to change.

#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/git_sentences.h"

#include <QCoroTask>

#include <functional>
#include <sys/stat.h>

using kit::git;
namespace fs = std::filesystem;

class OwnRepository;

namespace {

struct HostileCase {
    const char *name;
    /// Makes `child` (a clone of acme/child inside the clone of acme/parent) hostile.
    std::function<void(OwnRepository &t, const fs::path &child)> spoil;
    QString sentence;
    friend void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.name; }
};

/// Everything that must not change: both clones' commits and files, and GitHub's two branches.
struct Snapshot {
    std::string parentHead, parentFiles, parentOnGitHub, childOnGitHub;
    bool operator==(const Snapshot &) const = default;
    friend void PrintTo(const Snapshot &s, std::ostream *os) {
        *os << s.parentHead << " [" << s.parentFiles << "] " << s.parentOnGitHub << " " << s.childOnGitHub;
    }
};

void makeFifo(const fs::path &path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

} // namespace

class OwnRepository : public kit::RepoTest, public ::testing::WithParamInterface<HostileCase> {
public:
    void SetUp() override {
        RepoTest::SetUp();
        makeGitHubRepo("acme", "parent");
        makeGitHubRepo("acme", "child");
        parent = cloneFromGitHub("acme", "parent", home() / "Projects/parent");
        // The child is ignored by the parent, as a project kept inside another usually is.
        commitFile(parent, ".gitignore", "child/\n", "ignore the child");
        git(parent, {"push", "-q"});
        child = cloneFromGitHub("acme", "child", parent / "child");
        kit::writeFile(child / "new.txt", "the child's own work\n");
        kit::writeFile(parent / "passwords.txt", "a secret beside the child, in the parent\n");
    }

    Snapshot snapshot() {
        return {git(parent, {"rev-parse", "HEAD"}), git(parent, {"status", "--porcelain"}),
                git(github() / "acme/parent.git", {"rev-parse", "main"}),
                git(github() / "acme/child.git", {"rev-parse", "main"})};
    }
    void config(const QString &key, const std::string &value) {
        git(child, {"config", key, QString::fromStdString(value)});
    }

    fs::path parent, child;

    using kit::TempHome::home;
    using kit::TempHome::root;
};

TEST_P(OwnRepository, ChecksAndActionsRefuseAndChangeNothing) {
    GetParam().spoil(*this, child);
    const Snapshot before = snapshot();
    const Outcome refused = Outcome::failure(GetParam().sentence);

    EXPECT_EQ(QCoro::waitFor(Git::status(child, true)),
              (LocalStatus{RepoState::attention(GetParam().sentence), std::nullopt, false}));
    EXPECT_EQ(QCoro::waitFor(Git::changedFiles(child)), 0);
    EXPECT_EQ(QCoro::waitFor(Git::commitAll(child, "Saved from child", std::nullopt)), refused);
    EXPECT_EQ(QCoro::waitFor(Git::push(child, true)), refused);
    EXPECT_EQ(QCoro::waitFor(Git::pull(child)), refused);
    EXPECT_EQ(QCoro::waitFor(Git::sync(child, "Synced from child", std::nullopt)), refused);

    EXPECT_EQ(snapshot(), before);
}

namespace {

const QString damaged = GitSentences::damagedGitData;

const HostileCase hostile[] = {
    {"AnEmptyGitFolder",
     [](OwnRepository &, const fs::path &child) {
         fs::remove_all(child / ".git");
         fs::create_directories(child / ".git");
     },
     damaged},
    {"ABadHead", [](OwnRepository &, const fs::path &child) { kit::writeFile(child / ".git/HEAD", "garbage\n"); },
     damaged},
    {"AGitFileThatLeadsNowhere",
     [](OwnRepository &, const fs::path &child) {
         fs::remove_all(child / ".git");
         kit::writeFile(child / ".git", "gitdir: ../nowhere\n");
     },
     damaged},
    {"AWorkTreeTwoFoldersUp", [](OwnRepository &t, const fs::path &) { t.config("core.worktree", "../.."); },
     GitSentences::gitDataLeadsElsewhere},
    {"AnAbsoluteWorkTreeAbove",
     [](OwnRepository &t, const fs::path &) { t.config("core.worktree", t.parent.string()); },
     GitSentences::gitDataLeadsElsewhere},
    {"AnIncludedPipe",
     [](OwnRepository &t, const fs::path &) {
         makeFifo(t.root() / "pipe");
         t.config("include.path", (t.root() / "pipe").string());
     },
     damaged},
    {"AnIncludedEndlessDevice", [](OwnRepository &t, const fs::path &) { t.config("include.path", "/dev/zero"); },
     damaged},
    {"AConditionalIncludeOfAPipe",
     [](OwnRepository &t, const fs::path &) {
         makeFifo(t.root() / "pipe");
         t.config("includeIf.onbranch:main.path", (t.root() / "pipe").string());
     },
     damaged},
    {"AnIncludedFileOverTheLimit",
     [](OwnRepository &t, const fs::path &) {
         kit::writeFile(t.root() / "big.config", "[core]\n");
         fs::resize_file(t.root() / "big.config", 2 * 1024 * 1024);
         t.config("include.path", (t.root() / "big.config").string());
     },
     damaged},
    {"AWorktreeConfigThatIsAPipe",
     [](OwnRepository &, const fs::path &child) { makeFifo(child / ".git/config.worktree"); }, damaged},
    {"ACommondirThatIsAPipe", [](OwnRepository &, const fs::path &child) { makeFifo(child / ".git/commondir"); },
     damaged},
    {"ACommondirThatIsAnEndlessDevice",
     [](OwnRepository &, const fs::path &child) { fs::create_symlink("/dev/zero", child / ".git/commondir"); },
     damaged},
    {"AConfigThatIsAPipe",
     [](OwnRepository &, const fs::path &child) {
         fs::remove(child / ".git/config");
         makeFifo(child / ".git/config");
     },
     damaged},
    {"AHeadThatIsAPipe",
     [](OwnRepository &, const fs::path &child) {
         fs::remove(child / ".git/HEAD");
         makeFifo(child / ".git/HEAD");
     },
     damaged},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Folders, OwnRepository, ::testing::ValuesIn(hostile),
                         [](const auto &info) { return std::string(info.param.name); });

class OwnRepositoryKept : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        makeGitHubRepo("acme", "site");
        makeGitHubRepo("acme", "part");
        work = cloneFromGitHub("acme", "site", home() / "Projects/site");
    }
    fs::path work;
};

TEST_F(OwnRepositoryKept, ALinkedWorktreeAndASubmoduleAreSavedAsTheirOwn) {
    // Given a `.git` file in a linked worktree and in a submodule (whose work tree its settings
    // name, relative to the parent's git folder), we expect both to check and save as before.
    const fs::path linked = home() / "Projects/linked";
    git(work, {"worktree", "add", "-q", "-b", "side", QString::fromStdString(linked.string())});
    git(work, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", "https://github.com/acme/part", "part"});
    git(work, {"commit", "-qm", "part"});
    const fs::path part = work / "part";
    ASSERT_TRUE(fs::is_regular_file(linked / ".git"));
    ASSERT_TRUE(fs::is_regular_file(part / ".git"));
    ASSERT_FALSE(git(part, {"config", "core.worktree"}).empty());

    EXPECT_EQ(QCoro::waitFor(Git::status(linked, false)), (LocalStatus{RepoState::noUpstream(0), "side", false}));
    EXPECT_EQ(QCoro::waitFor(Git::status(part, false)), (LocalStatus{RepoState::upToDate(), "main", false}));

    kit::writeFile(linked / "side.txt", "side\n");
    kit::writeFile(part / "inner.txt", "inner\n");
    EXPECT_EQ(QCoro::waitFor(Git::commitAll(linked, "on the side", std::nullopt)), Outcome::success());
    EXPECT_EQ(QCoro::waitFor(Git::commitAll(part, "in the part", std::nullopt)), Outcome::success());
    EXPECT_EQ(QCoro::waitFor(Git::push(part, false)), Outcome::success());

    EXPECT_EQ(git(linked, {"log", "-1", "--format=%s"}), "on the side");
    EXPECT_EQ(git(github() / "acme/part.git", {"log", "-1", "--format=%s", "main"}), "in the part");
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}), "part") << "the parent keeps its own history";
}

TEST_F(OwnRepositoryKept, AFolderOfAnotherUserIsAttentionAndNoAction) {
    // Given a clone git will not work in because another user owns it, we expect the check to
    // say so (not "Not on GitHub yet" with a Save) and Save to refuse with the same sentence.
    kit::writeFile(work / "new.txt", "new\n");
    const std::string before = git(work, {"rev-parse", "HEAD"});
    setEnv("GIT_TEST_ASSUME_DIFFERENT_OWNER", "1");

    const LocalStatus status = QCoro::waitFor(Git::status(work, true));
    const Outcome saved = QCoro::waitFor(Git::commitAll(work, "Saved", std::nullopt));

    setEnv("GIT_TEST_ASSUME_DIFFERENT_OWNER", std::nullopt);
    EXPECT_EQ(status.state, RepoState::attention(GitSentences::ownedByAnotherUser));
    EXPECT_EQ(status.branch, std::nullopt);
    EXPECT_EQ(saved, Outcome::failure(GitSentences::ownedByAnotherUser));
    EXPECT_EQ(git(work, {"rev-parse", "HEAD"}), before);
}

TEST_F(OwnRepositoryKept, APipeWhereSyncKeepsItsMarkIsNoMarkOfOurs) {
    // Given a pipe in the place of Sync's mark, we expect the check to go on without waiting on
    // it, and no rebase to be undone for it.
    const fs::path mark = work / ".git/foldwright-sync-rebase";
    makeFifo(mark);
    const std::string before = git(work, {"rev-parse", "HEAD"});

    EXPECT_EQ(QCoro::waitFor(Git::status(work, false)), (LocalStatus{RepoState::upToDate(), "main", false}));
    EXPECT_EQ(git(work, {"rev-parse", "HEAD"}), before);
}
