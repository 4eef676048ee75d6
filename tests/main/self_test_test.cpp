// `foldwright --selftest` end to end in a home of its own, and the harness's check lines,
// summary and clean-up with groups of checks made up here.

#include "kit/git_fixture.h"
#include "kit/temp_home.h"
#include "selftest/self_test.h"
#include "tools/git_sentences.h"
#include "tools/shell.h"

#include <QCoroTask>

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> listing(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<QString> linesOf(const QString &text) {
    const QStringList lines = text.split(u'\n');
    return {lines.begin(), lines.end()};
}

class SelfTestMode : public kit::TempHome {};

// Given a working git layer, we expect every printed check to pass, the git checks in their order
// with the states they found, the summary, exit 0, and nothing left behind.
TEST_F(SelfTestMode, PassesEveryGitCheckAndCleansUp) {
    const fs::path tmp = root() / "tmp";
    const std::vector<std::string> homeBefore = listing(home());

    const ShellResult result = Shell::runBlocking(QString(FOLDWRIGHT_EXE), QStringList{"--selftest"}, home(),
                                                  Shell::environment(), std::nullopt, 200);

    EXPECT_EQ(result.status, 0) << result.out.toStdString() << result.err.toStdString();
    const QString dash = QString::fromUtf8(" \u2014 ");
    const QString tooBig = GitSentences::tooBig(QString("huge.bin"));
    const std::vector<QString> expected{
        "PASS  new project shows as not on GitHub " + dash + "noUpstream(files: 1)",
        "PASS  after Save it's up to date " + dash + "upToDate",
        "PASS  download",
        "PASS  downloaded copy is up to date " + dash + "upToDate",
        "PASS  home shows unsaved change " + dash + "unsaved(files: 1, commits: 0)",
        "PASS  work shows newer on GitHub " + dash + "behind(1)",
        "PASS  after Pull work is up to date " + dash + "upToDate",
        "PASS  work shows changed in both places " + dash + "both(behind: 1, files: 1, commits: 0)",
        "PASS  after Sync work is up to date " + dash + "upToDate",
        "PASS  home gets work's file",
        "PASS  same-line clash is refused " + dash + GitSentences::syncConflict,
        "PASS  work's version is kept on this Mac " + dash + "WORK version",
        "",
        "PASS  no half-done merge left behind",
        "PASS  100 MB file is refused " + dash + tooBig,
        "PASS  nothing left staged after refusal",
        "PASS  download around a nested project",
        "PASS  parent folder is up to date " + dash + "upToDate",
        "",
        "ALL PASSED",
        "",
    };
    EXPECT_EQ(linesOf(result.out), expected) << result.out.toStdString();

    EXPECT_TRUE(fs::is_empty(tmp)) << "left behind: " << (fs::is_empty(tmp) ? "" : listing(tmp).front());
    EXPECT_EQ(listing(home()), homeBefore);
}

// Given a temporary folder that cannot hold the run's root, we expect every git step to fail, the
// run to go on to its summary, and exit 1.
TEST_F(SelfTestMode, FailedChecksStillEndInTheSummaryAndExitOne) {
    kit::writeFile(root() / "not-a-folder", "");
    setEnv("TMPDIR", (root() / "not-a-folder").string());

    const ShellResult result = Shell::runBlocking(QString(FOLDWRIGHT_EXE), QStringList{"--selftest"}, home(),
                                                  Shell::environment(), std::nullopt, 200);

    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith("FAIL  new project shows as not on GitHub")) << result.out.toStdString();
    EXPECT_TRUE(result.out.endsWith("\n\nSOME FAILED\n")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("FAIL  parent folder is up to date")) << result.out.toStdString();
}

/// What the made-up groups saw; coroutine lambdas cannot capture.
struct Seen {
    fs::path root;
    std::string home;
    std::string gitConfig;
};
Seen seen;

QCoro::Task<> passingGroup(SelfTest::Run &run) {
    seen.root = run.root();
    seen.home = std::getenv("HOME");
    seen.gitConfig = std::getenv("GIT_CONFIG_GLOBAL");
    SelfTest::Run::put(run.root() / "a" / "b.txt", QString("left for clean-up"));
    run.check(QString("first"), true, QString());
    co_return;
}

QCoro::Task<> failingGroup(SelfTest::Run &run) {
    run.check(QString("second"), false, QString("why\n"));
    run.check(QString("third"), true, QString("upToDate"));
    co_return;
}

class SelfTestHarness : public kit::TempHome {
protected:
    bool runGroups(std::vector<SelfTest::CheckGroup> groups) {
        printed.clear();
        seen = Seen{};
        auto print = [this](const QString &text) { printed.push_back(text); };
        return QCoro::waitFor(SelfTest::run(std::move(groups), print));
    }
    std::vector<QString> printed;
};

// Given a failing check between passing ones, we expect its FAIL line, the later checks still run,
// "SOME FAILED" after an empty line, and false.
TEST_F(SelfTestHarness, AFailedCheckFailsTheRunButNotTheLaterChecks) {
    const bool passed = runGroups({passingGroup, failingGroup});

    EXPECT_FALSE(passed);
    const std::vector<QString> expected{"PASS  first", QString::fromUtf8("FAIL  second  \u2014 why\n"),
                                        QString::fromUtf8("PASS  third  \u2014 upToDate"), "\nSOME FAILED"};
    EXPECT_EQ(printed, expected);
}

TEST_F(SelfTestHarness, EveryCheckPassingSaysAllPassed) {
    EXPECT_TRUE(runGroups({passingGroup}));
    const std::vector<QString> expected{"PASS  first", "\nALL PASSED"};
    EXPECT_EQ(printed, expected);
}

// Given a run, we expect its root in the user's temporary folder under the fixed prefix, the
// children's home and git configuration inside it while it runs, and afterwards the root gone
// and the environment as it was.
TEST_F(SelfTestHarness, WorksInATemporaryRootAndLeavesNothing) {
    const std::string homeBefore = std::getenv("HOME");
    const std::string configBefore = std::getenv("GIT_CONFIG_GLOBAL");

    runGroups({passingGroup, failingGroup});

    EXPECT_EQ(seen.root.parent_path(), root() / "tmp");
    const std::string name = seen.root.filename().string();
    EXPECT_EQ(name.size(), std::string("foldwright-selftest-").size() + 8);
    EXPECT_EQ(name.rfind("foldwright-selftest-", 0), 0u) << name;
    EXPECT_EQ(name.substr(20).find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
    EXPECT_EQ(seen.home, seen.root.string());
    EXPECT_EQ(fs::path(seen.gitConfig).parent_path(), seen.root);

    EXPECT_FALSE(fs::exists(seen.root));
    EXPECT_TRUE(fs::is_empty(root() / "tmp"));
    EXPECT_EQ(std::getenv("HOME"), homeBefore);
    EXPECT_EQ(std::getenv("GIT_CONFIG_GLOBAL"), configBefore);
}

// Given a committed working copy, we expect the publish step that stands in for creating a
// repository on GitHub to make the bare repository its origin and send "main" there.
TEST_F(SelfTestHarness, PublishStepPushesToTheBareRepository) {
    const fs::path bare = home() / "loose.git";
    const fs::path folder = home() / "Documents" / "Loose";
    QCoro::waitFor(SelfTest::Run::makeBare(bare));
    kit::writeFile(folder / "code.txt", "code\n");
    kit::git(folder, {"init", "--quiet", "-b", "main"});
    kit::git(folder, {"add", "-A"});
    kit::git(folder, {"commit", "--quiet", "-m", "first"});

    const Outcome published = QCoro::waitFor(SelfTest::Run::pushTo(bare)(folder));

    EXPECT_EQ(published, Outcome::success());
    EXPECT_EQ(kit::git(bare, {"log", "--format=%s", "main"}), "first");
    EXPECT_EQ(kit::git(folder, {"remote", "get-url", "origin"}), bare.string());
}

} // namespace
