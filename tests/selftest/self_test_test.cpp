// `foldwright --selftest` end to end in a home of its own, and the harness's check lines,
// summary and clean-up with groups of checks made up here.

#include "backup/backup_sentences.h"
#include "claude/claude_config.h"
#include "kit/git_fixture.h"
#include "kit/temp_home.h"
#include "platform/held_folder.h"
#include "selftest/self_test.h"
#include "tools/git_sentences.h"
#include "tools/shell.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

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

/// A fingerprint of everything below `folder`: every item's path, kind, permissions and
/// contents (a link by its destination).
QByteArray treeHash(const fs::path &folder) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::string &name : listing(folder)) {
        const fs::path item = folder / name;
        const fs::file_status status = fs::symlink_status(item);
        hash.addData(QByteArray::fromStdString(name + '\0' + std::to_string(static_cast<int>(status.type())) + '\0' +
                                               std::to_string(static_cast<int>(status.permissions())) + '\0'));
        if (fs::is_symlink(status))
            hash.addData(QByteArray::fromStdString(fs::read_symlink(item).string()));
        else if (fs::is_regular_file(status))
            hash.addData(QByteArray::fromStdString(kit::readFile(item)));
        hash.addData(QByteArray(1, '\0'));
    }
    return hash.result().toHex();
}

QByteArray fileHash(const fs::path &file) {
    return QCryptographicHash::hash(QByteArray::fromStdString(kit::readFile(file)), QCryptographicHash::Sha256).toHex();
}

/// An expected output line: the text itself, or with `pattern` a regular expression.
struct Line {
    QString text;
    bool pattern = false;
};
Line exact(const QString &text) { return {text, false}; }
Line matching(const QString &pattern) { return {pattern, true}; }

/// True when `output` consists of exactly the `expected` lines.
::testing::AssertionResult printsExactly(const QString &output, const std::vector<Line> &expected) {
    const std::vector<QString> lines = linesOf(output);
    for (std::size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
        if (i >= lines.size())
            return ::testing::AssertionFailure() << "missing line " << i << ": " << expected[i].text.toStdString();
        if (i >= expected.size())
            return ::testing::AssertionFailure() << "extra line " << i << ": " << lines[i].toStdString();
        const Line &want = expected[i];
        const bool same =
            want.pattern ? QRegularExpression(QRegularExpression::anchoredPattern(want.text)).match(lines[i]).hasMatch()
                         : lines[i] == want.text;
        if (!same)
            return ::testing::AssertionFailure()
                   << "line " << i << "\n  got:  " << lines[i].toStdString() << "\n  want: " << want.text.toStdString();
    }
    return ::testing::AssertionSuccess();
}

class SelfTestMode : public kit::TempHome {};

// Given working git, Claude-settings, auto-save and backup layers, we expect every printed check
// of the run to pass, in its order with the details it found, then the summary, exit 0, nothing
// left behind, and the person's home and git configuration exactly as they were.
TEST_F(SelfTestMode, PassesEveryCheckAndCleansUp) {
    const fs::path tmp = root() / "tmp";
    kit::writeFile(home() / ".claude" / "CLAUDE.md", "the person's own rules");
    kit::writeFile(home() / "Documents" / "My Laptop Project" / "keep.txt", "the person's own folder");
    // git settings handed down in the environment are the person's too: this one would hide the
    // run's new files from its status checks.
    setEnv("GIT_CONFIG_COUNT", "1");
    setEnv("GIT_CONFIG_KEY_0", "status.showUntrackedFiles");
    setEnv("GIT_CONFIG_VALUE_0", "no");
    // So are a template whose hook refuses every commit, and a date git cannot read.
    const fs::path preCommit = root() / "template" / "hooks" / "pre-commit";
    kit::writeFile(preCommit, "#!/bin/sh\necho 'the person says no' >&2\nexit 1\n");
    fs::permissions(preCommit, fs::perms::owner_all, fs::perm_options::add);
    setEnv("GIT_TEMPLATE_DIR", (root() / "template").string());
    setEnv("GIT_AUTHOR_DATE", "not a date");
    const QByteArray homeBefore = treeHash(home());
    const fs::path gitConfig = std::getenv("GIT_CONFIG_GLOBAL");
    const QByteArray gitConfigBefore = fileHash(gitConfig);

    const ShellResult result = kit::runBlocking(QString(FOLDWRIGHT_EXE), QStringList{"--selftest"}, home(),
                                                Shell::environment(), std::nullopt, 200);

    EXPECT_EQ(result.status, 0) << result.out.toStdString() << result.err.toStdString();
    const QString dash = QString::fromUtf8(" \u2014 ");
    const QString tooBig = GitSentences::tooBig(QString("huge.bin"));
    // Details that hold the run's temporary root, or the time of the run.
    const QString runRoot =
        QRegularExpression::escape(QString::fromStdString(tmp.string())) + QString("/foldwright-selftest-[0-9A-F]{8}");
    const QString runSlug = QRegularExpression::escape(ClaudeConfig::slug(QString::fromStdString(tmp.string()))) +
                            QString("-foldwright-selftest-[0-9A-F]{8}");
    const std::vector<Line> expected{
        exact("PASS  new project shows as not on GitHub " + dash + "noUpstream(files: 1)"),
        exact("PASS  after Save it's up to date " + dash + "upToDate"),
        exact("PASS  download"),
        exact("PASS  downloaded copy is up to date " + dash + "upToDate"),
        exact("PASS  home shows unsaved change " + dash + "unsaved(files: 1, commits: 0)"),
        exact("PASS  work shows newer on GitHub " + dash + "behind(1)"),
        exact("PASS  after Pull work is up to date " + dash + "upToDate"),
        exact("PASS  work shows changed in both places " + dash + "both(behind: 1, files: 1, commits: 0)"),
        exact("PASS  after Sync work is up to date " + dash + "upToDate"),
        exact("PASS  home gets work's file"),
        exact("PASS  same-line clash is refused " + dash + GitSentences::syncConflict),
        exact("PASS  work's version is kept on this computer " + dash + "WORK version"),
        exact(""),
        exact("PASS  no half-done merge left behind"),
        exact("PASS  100 MB file is refused " + dash + tooBig),
        exact("PASS  nothing left staged after refusal"),
        exact("PASS  download around a nested project"),
        exact("PASS  parent folder is up to date " + dash + "upToDate"),
        exact("PASS  claude: first computer shares its settings"),
        exact("PASS  claude: CLAUDE.md is now a link"),
        exact("PASS  claude: instructions still read the same"),
        exact("PASS  claude: skills still readable"),
        exact("PASS  claude: memory still readable"),
        exact("PASS  claude: second computer joins"),
        matching(QRegularExpression::escape("PASS  claude: account names differ " + dash) + runSlug +
                 "-Users-admin vs " + runSlug + "-Users-jane-doe"),
        exact("PASS  claude: second computer gets the shared instructions"),
        matching(QRegularExpression::escape("PASS  claude: second computer's old instructions are backed up " + dash) +
                 R"(\["CLAUDE\.md\.before-claude-config-\d{4}-\d\d-\d\d-\d{6}"\])"),
        exact("PASS  claude: memory from computer 1 appears under computer 2's account"),
        exact("PASS  claude: computer 2's own notes are kept"),
        exact("PASS  claude: skills arrive on computer 2"),
        exact("PASS  claude: computer 1 gets computer 2's new project memory"),
        exact("PASS  claude: computer 1 gets computer 2's extra note"),
        exact("PASS  claude: an edit that replaced the link is kept and re-linked"),
        exact("PASS  claude: memory for a brand-new project is picked up"),
        matching(QRegularExpression::escape("PASS  claude: memory follows the project into a different projects "
                                            "folder " +
                                            dash) +
                 runRoot + "/Users/sam/\\.claude/projects/" + runSlug + "-Users-sam-Projects-PROJ/memory/MEMORY\\.md"),
        exact(QString::fromUtf8("PASS  claude: memory made in a Projects folder is shared as Documents-\u2026")),
        exact("PASS  autosave: waits while replies keep coming"),
        exact("PASS  autosave: one save after 3 quiet minutes"),
        exact("PASS  autosave: nothing left queued after saving"),
        exact("PASS  autosave: nonstop work still saves every 15 min (not every reply) " + dash +
              "2 saves in 41 replies"),
        exact("PASS  autosave: each project has its own timer"),
        exact("PASS  backup: repo names are GitHub-safe " + dash + "my-sample-project"),
        exact("PASS  backup: a normal folder is backed up"),
        exact("PASS  backup: code is on GitHub " + dash + ".gitignore"),
        exact("main.cpp"),
        exact("PASS  backup: password files stay on this computer " + dash + ".gitignore"),
        exact("main.cpp"),
        exact("PASS  backup: build junk stays on this computer " + dash + ".gitignore"),
        exact("main.cpp"),
        exact("PASS  backup: a 100 MB file is refused " + dash + BackupSentences::fileTooBig("movie.mov")),
        exact("PASS  backup: nothing was sent to GitHub"),
        exact("PASS  backup: the folder is put back exactly as it was"),
        exact("PASS  backup: a folder with only build files is skipped " + dash + BackupSentences::nothingToBackUp),
        exact("PASS  backup: and left untouched"),
        exact(""),
        exact("ALL PASSED"),
        exact(""),
    };
    EXPECT_TRUE(printsExactly(result.out, expected)) << result.out.toStdString();
    // The sentence names the file in quotation marks, both of them.
    EXPECT_TRUE(result.out.contains(QString("\"movie.mov\" is over GitHub's 100 MB limit.")))
        << result.out.toStdString();

    EXPECT_TRUE(fs::is_empty(tmp)) << "left behind: " << (fs::is_empty(tmp) ? "" : listing(tmp).front());
    EXPECT_EQ(treeHash(home()), homeBefore);
    EXPECT_EQ(fileHash(gitConfig), gitConfigBefore);
}

// Given a temporary folder that cannot hold the run's root, we expect every git step to fail, the
// run to go on to its summary, and exit 1.
TEST_F(SelfTestMode, FailedChecksStillEndInTheSummaryAndExitOne) {
    kit::writeFile(root() / "not-a-folder", "");
    setEnv("TMPDIR", (root() / "not-a-folder").string());

    const ShellResult result = kit::runBlocking(QString(FOLDWRIGHT_EXE), QStringList{"--selftest"}, home(),
                                                Shell::environment(), std::nullopt, 200);

    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith("FAIL  new project shows as not on GitHub")) << result.out.toStdString();
    EXPECT_TRUE(result.out.endsWith("\n\nSOME FAILED\n")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("FAIL  parent folder is up to date")) << result.out.toStdString();
    // Only the checks that need neither git nor a file pass: a failed git command's empty
    // output, or a file that was never made, passes none.
    QStringList passed;
    for (const QString &line : result.out.split(u'\n'))
        if (line.startsWith("PASS  ")) passed << line.mid(6).section(QString::fromUtf8("  \u2014"), 0, 0);
    EXPECT_EQ(passed,
              (QStringList{"claude: account names differ", "autosave: waits while replies keep coming",
                           "autosave: one save after 3 quiet minutes", "autosave: nothing left queued after saving",
                           "autosave: nonstop work still saves every 15 min (not every reply)",
                           "autosave: each project has its own timer", "backup: repo names are GitHub-safe"}))
        << result.out.toStdString();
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

/// Reaches its first check and then stops, as a group cut short would.
QCoro::Task<> stopsEarly(SelfTest::Run &run) {
    run.check(QString("reached"), true, QString());
    co_return;
}

/// Reaches one check, then an error escapes.
QCoro::Task<> throwsMidway(SelfTest::Run &run) {
    run.check(QString("before the error"), true, QString());
    throw std::runtime_error("unexpected");
    co_return;
}

/// Its one check is shown only on failure, and passes.
QCoro::Task<> quietlyPassing(SelfTest::Run &run) {
    run.outcomeOnFailure(QString("quiet"), Outcome::success());
    co_return;
}

// Given groups that do not reach all the checks they name (one stops early, one fails with an
// error, one has nothing to run), we expect a FAIL line for each check not reached, right after
// its group, the later groups still run, "SOME FAILED" and false; a check shown only on failure
// that passed counts as reached.
TEST_F(SelfTestHarness, ACheckThatDidNotRunFailsTheRun) {
    const bool passed = runGroups({
        SelfTest::CheckGroup(stopsEarly, {"reached", "cut off", "also cut off"}),
        SelfTest::CheckGroup(throwsMidway, {"before the error", "after the error"}),
        SelfTest::CheckGroup(SelfTest::CheckGroup::Body(), {"nothing to run"}),
        SelfTest::CheckGroup(quietlyPassing, {"quiet"}),
        SelfTest::CheckGroup(passingGroup, {"first"}),
    });

    EXPECT_FALSE(passed);
    const QString notRun = QString::fromUtf8("  \u2014 did not run");
    const std::vector<QString> expected{"PASS  reached",
                                        "FAIL  cut off" + notRun,
                                        "FAIL  also cut off" + notRun,
                                        "PASS  before the error",
                                        "FAIL  after the error" + notRun,
                                        "FAIL  nothing to run" + notRun,
                                        "PASS  first",
                                        "\nSOME FAILED"};
    EXPECT_EQ(printed, expected);
    EXPECT_FALSE(fs::exists(seen.root));
}

TEST_F(SelfTestHarness, QuietChecksThatPassedCountAsReached) {
    EXPECT_TRUE(
        runGroups({SelfTest::CheckGroup(quietlyPassing, {"quiet"}), SelfTest::CheckGroup(passingGroup, {"first"})}));
    const std::vector<QString> expected{"PASS  first", "\nALL PASSED"};
    EXPECT_EQ(printed, expected);
}

// Given the standard run, we expect it to name the 57 checks once each, the git checks first.
TEST_F(SelfTestHarness, TheStandardRunNamesEveryCheckOnce) {
    std::vector<QString> names;
    for (const SelfTest::CheckGroup &group : SelfTest::standardGroups())
        names.insert(names.end(), group.checks.begin(), group.checks.end());
    EXPECT_EQ(names.size(), 57u);
    EXPECT_EQ(std::set<QString>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(names.front(), QString("new project shows as not on GitHub"));
    EXPECT_EQ(names.at(21), QString("claude: first computer shares its settings"));
    EXPECT_EQ(names.back(), QString("backup: and left untouched"));
}

/// Stands in for GitHub refusing the normal folder's backup; every other publish step is real.
SelfTest::Publish refuseLoose(fs::path bare) {
    if (bare.filename() != "loose.git") return SelfTest::Run::pushTo(bare);
    return [](fs::path) -> QCoro::Task<Outcome> { co_return Outcome::failure(QString("GitHub said no.")); };
}

// Given a publish step that fails for the normal folder's backup, we expect that check's FAIL line
// with the step's sentence (and the three checks of GitHub's listing, which has nothing to list,
// failing with git's line: an empty answer proves nothing), every later check still run and
// passing, "SOME FAILED" and false.
TEST_F(SelfTestHarness, AFailingPublishStepFailsItsCheckAndTheRunGoesOn) {
    std::vector<SelfTest::CheckGroup> groups = SelfTest::standardGroups(refuseLoose);
    const SelfTest::CheckGroup backup = groups.back();

    const bool passed = runGroups({backup});

    EXPECT_FALSE(passed);
    const QString dash = QString::fromUtf8("  \u2014 ");
    const QString notListed = "fatal: Not a valid object name main";
    const std::vector<QString> expected{
        "PASS  backup: repo names are GitHub-safe" + dash + "my-sample-project",
        "FAIL  backup: a normal folder is backed up" + dash + "GitHub said no.",
        "FAIL  backup: code is on GitHub" + dash + notListed,
        "FAIL  backup: password files stay on this computer" + dash + notListed,
        "FAIL  backup: build junk stays on this computer" + dash + notListed,
        "PASS  backup: a 100 MB file is refused" + dash + BackupSentences::fileTooBig("movie.mov"),
        "PASS  backup: nothing was sent to GitHub",
        "PASS  backup: the folder is put back exactly as it was",
        "PASS  backup: a folder with only build files is skipped" + dash + BackupSentences::nothingToBackUp,
        "PASS  backup: and left untouched",
        "\nSOME FAILED",
    };
    EXPECT_EQ(printed, expected);
}

/// Makes a run's folder in `parent` in a child process that is then killed, as a run is when its
/// terminal closes; answers the folder's path.
fs::path folderOfAKilledRun(const fs::path &parent) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const HeldFolder folder = HeldFolder::make(parent, SelfTest::runFolderPrefix);
        const std::string path = folder.path().string();
        if (::write(channel[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) ::_exit(2);
        ::raise(SIGKILL);
        ::_exit(3);
    }
    ::close(channel[1]);
    std::string path;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        path.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    return path;
}

// Given, in the temporary folder, the folder of a killed run, one left by a run that never locked
// it, one of a run still going, and items that only look like run folders, we expect the next run
// to remove the first two and leave the rest alone.
TEST_F(SelfTestHarness, TheNextRunRemovesOnlyTheFoldersOfEndedRuns) {
    const fs::path tmp = root() / "tmp";
    const fs::path killed = folderOfAKilledRun(tmp);
    ASSERT_TRUE(fs::exists(killed)) << killed;
    kit::writeFile(killed / "github.git" / "HEAD", "ref: refs/heads/main\n");
    kit::writeFile(tmp / "foldwright-selftest-0123ABCD" / "left.txt", "no lock was ever taken");
    HeldFolder running = HeldFolder::make(tmp, SelfTest::runFolderPrefix);
    kit::writeFile(running.path() / "work.txt", "in use");
    kit::writeFile(tmp / "foldwright-selftest-mine" / "keep.txt", "not a run's name");
    kit::writeFile(tmp / "foldwright-update-0123ABCD" / "keep.txt", "the updater's");
    kit::writeFile(root() / "elsewhere" / "keep.txt", "behind a link");
    fs::create_directory_symlink(root() / "elsewhere", tmp / "foldwright-selftest-FEDC3210");

    runGroups({passingGroup});

    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(tmp / "foldwright-selftest-0123ABCD"));
    EXPECT_EQ(kit::readFile(running.path() / "work.txt"), "in use");
    EXPECT_TRUE(fs::exists(tmp / "foldwright-selftest-mine" / "keep.txt"));
    EXPECT_TRUE(fs::exists(tmp / "foldwright-update-0123ABCD" / "keep.txt"));
    EXPECT_TRUE(fs::is_symlink(tmp / "foldwright-selftest-FEDC3210"));
    EXPECT_EQ(kit::readFile(root() / "elsewhere" / "keep.txt"), "behind a link");
    EXPECT_FALSE(fs::exists(seen.root));

    running.remove();
    EXPECT_FALSE(fs::exists(running.path()));
}

} // namespace
