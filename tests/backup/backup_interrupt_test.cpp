// Backups ended half-way, as when the app is quit or killed while one runs: a program of its own
// (backup_runner) runs the backup and is killed at a chosen step by a git filter, a git hook or
// the fake `gh`; the next Back up, by the loose-folders service, has to finish the job with every file on GitHub
// and the person's files untouched throughout.

#include "backup/backup.h"
#include "backup/backup_marker.h"
#include "backup/loose_scanner.h"
#include "kit/git_fixture.h"
#include "store/loose_folders.h"
#include "store/store.h"
#include "tools/git_actions.h"
#include "tools/github_owner.h"
#include "tools/shell.h"

#include <QCoroTask>

#include <csignal>
#include <map>
#include <sstream>
#include <thread>

using kit::git;
namespace fs = std::filesystem;

namespace {

using State = LooseFolder::State;

LooseFolder row(const QString &name) { return LooseFolder{name, false, 8, State::idle()}; }

/// The person's files below `folder`: everything but the ".git" folder and the ".gitignore" a
/// backup writes.
std::map<std::string, std::string> personsFiles(const fs::path &folder) {
    std::map<std::string, std::string> items;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), folder).string();
        if (relative == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        if (relative == ".gitignore") continue;
        items[relative] = it->is_directory() ? "<folder>" : kit::readFile(it->path());
    }
    return items;
}

/// Waits until the process `pid` has ended (gone, or a zombie nobody reaps yet).
void waitUntilEnded(int pid) {
    for (;;) {
        if (::kill(pid, 0) != 0) return;
        const std::string stat = kit::readFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        if (stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z')) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

enum class Step {
    /// Killed while `git add` stages the files.
    staging,
    /// Killed with its git while `git add` stages the files: git's index lock stays.
    stagingWithItsGit,
    /// Killed while `git commit` runs; git finishes the commit on its own.
    commit,
    /// Killed while GitHub's tool starts, before it made anything.
    create,
    /// Killed after GitHub made the repository and the folder got its "origin", before the push;
    /// the next refresh has listed the repository.
    push,
    /// As `push`, but the next Back up comes before a refresh listed the repository.
    pushUnlisted,
    /// Killed while GitHub's tool runs; the tool goes on and finishes everything by itself.
    toolFinishes,
};

struct StopCase {
    const char *label;
    Step step;
};

class BackupInterruption : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        installFakeGh();
        github = fakeGitHub();
        github.signIn("alice", 42);
        github.setOrgs({"acme"});
        ASSERT_TRUE(GitHub::setOwner(QString("acme")));
        documents = home() / "Documents";
        folder = documents / "My Project";
        kit::writeFile(folder / "note.txt", "hello\n");
        kit::writeFile(folder / "sub" / "deep.txt", "deep\n");
        kit::writeFile(folder / "build" / "out.o", "binary");
        gitConfig = kit::readFile(home() / ".gitconfig");
    }

    /// A program git runs by its path (no shell between): it writes down the git process that
    /// will go on alone, kills the backup and ends with `exit`; `withItsGit`, it kills that git
    /// (and itself) too.
    fs::path stopper(const std::string &name, int exit, bool withItsGit = false) {
        const fs::path script = root() / "stoppers" / name;
        kit::writeFile(script, "#!/bin/sh\necho $PPID >> '" + gitsLeft().string() +
                                   "'\nkill -9 \"$FOLDWRIGHT_TEST_RUNNER_PID\"\n" + (withItsGit ? "kill -9 0\n" : "") +
                                   "exit " + std::to_string(exit) + "\n");
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    fs::path gitsLeft() const { return root() / "gits-left"; }

    void stopAt(Step step) {
        switch (step) {
        case Step::staging:
        case Step::stagingWithItsGit:
            // A failing filter leaves git to stage the file as it is.
            kit::writeFile(root() / "attributes", "* filter=stop\n");
            kit::writeFile(home() / ".gitconfig",
                           gitConfig + "[core]\n\tattributesFile = " + (root() / "attributes").string() +
                               "\n[filter \"stop\"]\n\tclean = " +
                               stopper("clean", 1, step == Step::stagingWithItsGit).string() + "\n");
            break;
        case Step::commit:
            stopper("pre-commit", 0);
            kit::writeFile(home() / ".gitconfig",
                           gitConfig + "[core]\n\thooksPath = " + (root() / "stoppers").string() + "\n");
            break;
        case Step::create:
            github.failWhen({.args = {"repo", "create"}, .prefix = true, .exit = 1, .killParent = true});
            break;
        case Step::push:
        case Step::pushUnlisted:
            github.failWhen(
                {.args = {"repo", "create"}, .prefix = true, .exit = 1, .killParent = true, .createOnly = true});
            break;
        case Step::toolFinishes:
            github.failWhen({.args = {"repo", "create"}, .prefix = true, .exit = std::nullopt, .killParent = true});
            break;
        }
    }

    /// Runs the backup in its own process until it is killed; then waits for what it started.
    void runUntilKilled() {
        const QStringList args{QString::fromStdString(folder.string()), "acme", "my-project", "0"};
        const ShellResult ran =
            QCoro::waitFor(Shell::run(FOLDWRIGHT_BACKUP_RUNNER, args, root(), {}, std::nullopt, 120));
        ASSERT_EQ(ran.status, SIGKILL) << "the backup was not ended: " << ran.out.toStdString()
                                       << ran.err.toStdString();
        // What the backup started goes on without it: GitHub's tool, and git in a filter or hook.
        for (const kit::GhCall &call : github.calls())
            waitUntilEnded(call.entry["pid"].get<int>());
        std::istringstream gits(kit::readFile(gitsLeft()));
        for (int pid = 0; gits >> pid;)
            waitUntilEnded(pid);
        kit::writeFile(home() / ".gitconfig", gitConfig);
        github.clearFailures();
    }

    /// What the next refresh would show: the folder is still to be backed up.
    void expectListedAgain() {
        QStringList names;
        for (const LooseFolder &found : LooseScanner::find(documents, {}, {}))
            names << found.name;
        EXPECT_EQ(names, QStringList{"My Project"});
        store.set(&StoreFields::looseFolders, {row("My Project")});
    }

    void expectBackedUp() {
        EXPECT_EQ(store.fields().looseFolders, std::vector<LooseFolder>{}) << "the row is gone";
        for (const LooseFolder &left : store.fields().looseFolders)
            ADD_FAILURE() << left.state.failureText().toStdString();
        EXPECT_EQ(github.file("acme", "my-project", "note.txt"), "hello\n");
        EXPECT_EQ(github.file("acme", "my-project", "sub/deep.txt"), "deep\n");
        EXPECT_EQ(github.file("acme", "my-project", ".gitignore"), Backup::ignore.toStdString());
        EXPECT_EQ(github.file("acme", "my-project", "build/out.o"), std::nullopt);
        EXPECT_EQ(github.commitCount("acme", "my-project"), 1);
        EXPECT_EQ(git(folder, {"status", "--porcelain", "--branch"}), "## main...origin/main");
        EXPECT_FALSE(BackupMarker::present(folder));
    }

    kit::FakeGitHub github{{}, {}};
    fs::path documents;
    fs::path folder;
    std::string gitConfig;
    Store store;
    RemoteRepos remote;
    LooseFolders loose{store, remote};
};

class BackupEndedAtAStep : public BackupInterruption, public ::testing::WithParamInterface<StopCase> {};

TEST_P(BackupEndedAtAStep, TheNextBackUpFinishesItWithEveryFileOnGitHub) {
    const Step step = GetParam().step;
    const auto before = personsFiles(folder);
    stopAt(step);

    runUntilKilled();

    EXPECT_EQ(personsFiles(folder), before) << "the person's files are untouched";
    EXPECT_TRUE(BackupMarker::present(folder)) << "the ended run left its mark";
    expectListedAgain();
    if (step == Step::push || step == Step::toolFinishes) {
        ASSERT_TRUE(github.hasRepo("acme", "my-project"));
        remote.byName["my-project"] =
            RemoteRepo{"my-project", false, "https://github.com/acme/my-project", std::nullopt};
    }

    QCoro::waitFor(loose.backUp(row("My Project")));

    expectBackedUp();
    EXPECT_EQ(personsFiles(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Steps, BackupEndedAtAStep,
                         ::testing::Values(StopCase{"Staging", Step::staging}, StopCase{"Commit", Step::commit},
                                           StopCase{"Create", Step::create}, StopCase{"Push", Step::push},
                                           StopCase{"PushBeforeARefresh", Step::pushUnlisted},
                                           StopCase{"TheToolFinishesAlone", Step::toolFinishes}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(BackupInterruption, InThePersonsOwnRepositoryTheStagingComesBackAfterTheEndedRun) {
    // Given a repository of the person's with a staged change, a backup ended while staging (or
    // killed there with its git, which leaves git's index lock), and then a backup refused for a
    // file over the limit, we expect the repository exactly as the person left it: their
    // staging, no ignore file, no mark, no lock.
    for (const Step step : {Step::staging, Step::stagingWithItsGit}) {
        SCOPED_TRACE(step == Step::staging ? "the backup ended" : "the backup killed with its git");
        fs::remove_all(folder / ".git");
        fs::remove(folder / ".gitignore");
        fs::remove(gitsLeft());
        kit::writeFile(folder / "note.txt", "hello\n");
        git(folder, {"init", "--quiet", "-b", "work"});
        git(folder, {"add", "note.txt"});
        git(folder, {"commit", "--quiet", "-m", "mine"});
        kit::writeFile(folder / "note.txt", "staged\n");
        git(folder, {"add", "note.txt"});
        kit::writeFile(folder / "note.txt", "not staged\n");
        const std::string head = git(folder, {"rev-parse", "HEAD"});
        const std::string status = git(folder, {"status", "--porcelain"});
        stopAt(step);

        runUntilKilled();

        if (step == Step::stagingWithItsGit)
            EXPECT_TRUE(fs::exists(folder / ".git/index.lock")) << "the killed git left its lock";
        else
            EXPECT_NE(git(folder, {"status", "--porcelain"}), status) << "the ended run had staged everything";
        kit::writeFile(folder / "huge.bin", "");
        fs::resize_file(folder / "huge.bin", Git::largestFileBytes + 1);
        store.set(&StoreFields::looseFolders, {row("My Project")});
        QCoro::waitFor(loose.backUp(row("My Project")));
        ASSERT_EQ(store.fields().looseFolders.size(), 1u);
        EXPECT_TRUE(
            store.fields().looseFolders[0].state.failureText().startsWith("\"huge.bin\" is over GitHub's 100 MB limit"))
            << store.fields().looseFolders[0].state.failureText().toStdString();

        fs::remove(folder / "huge.bin");
        EXPECT_EQ(git(folder, {"rev-parse", "HEAD"}), head);
        EXPECT_EQ(git(folder, {"status", "--porcelain"}), status);
        EXPECT_EQ(git(folder, {"show", ":note.txt"}), "staged");
        EXPECT_FALSE(fs::exists(folder / ".gitignore"));
        EXPECT_FALSE(BackupMarker::present(folder));
        EXPECT_FALSE(fs::exists(folder / ".git/index.lock"));
    }
}

TEST_F(BackupInterruption, InThePersonsOwnRepositoryABackUpEndedAfterItsCommitIsPublishedByTheNext) {
    // Given a repository of the person's with staged and unstaged changes, and a backup ended
    // once its own commit of them was made, we expect the next Back up to publish that commit:
    // every change on GitHub after the person's history, nothing left unsaved.
    git(folder, {"init", "--quiet", "-b", "main"});
    git(folder, {"add", "note.txt"});
    git(folder, {"commit", "--quiet", "-m", "mine"});
    kit::writeFile(folder / "note.txt", "staged\n");
    git(folder, {"add", "note.txt"});
    kit::writeFile(folder / "note.txt", "not staged\n");
    const std::string mine = git(folder, {"rev-parse", "HEAD"});
    stopAt(Step::commit);

    runUntilKilled();

    ASSERT_NE(git(folder, {"rev-parse", "HEAD"}), mine) << "the ended run had made its commit";
    expectListedAgain();
    QCoro::waitFor(loose.backUp(row("My Project")));

    for (const LooseFolder &left : store.fields().looseFolders)
        ADD_FAILURE() << left.state.failureText().toStdString();
    EXPECT_EQ(github.file("acme", "my-project", "note.txt"), "not staged\n");
    EXPECT_EQ(github.file("acme", "my-project", "sub/deep.txt"), "deep\n");
    EXPECT_EQ(github.file("acme", "my-project", "build/out.o"), std::nullopt);
    EXPECT_EQ(github.commitCount("acme", "my-project"), 2);
    EXPECT_EQ(git(folder, {"log", "--format=%s"}), "First backup to GitHub from Test\nmine");
    EXPECT_EQ(git(folder, {"status", "--porcelain", "--branch"}), "## main...origin/main");
    EXPECT_FALSE(BackupMarker::present(folder));
}

TEST_F(BackupInterruption, CommitsMadeSinceInTheRepositoryAnEndedRunMadeAreKeptAndPublished) {
    // Given a backup ended after it made the folder's ".git" (before or after its own commit),
    // and a commit of the person's made in that ".git" since, we expect the next Back up to keep
    // their commit and publish it with every file.
    for (const Step step : {Step::staging, Step::commit}) {
        SCOPED_TRACE(step == Step::staging ? "ended while staging" : "ended after its commit");
        fs::remove_all(folder / ".git");
        fs::remove(folder / ".gitignore");
        fs::remove(gitsLeft());
        fs::remove_all(kit::TempHome::github());
        fs::remove(folder / "by-hand.txt");
        stopAt(step);

        runUntilKilled();

        kit::writeFile(folder / "by-hand.txt", "mine\n");
        git(folder, {"add", "by-hand.txt"});
        git(folder, {"commit", "--quiet", "-m", "by hand"});
        const std::string theirs = git(folder, {"rev-parse", "HEAD"});
        expectListedAgain();
        QCoro::waitFor(loose.backUp(row("My Project")));

        for (const LooseFolder &left : store.fields().looseFolders)
            ADD_FAILURE() << left.state.failureText().toStdString();
        EXPECT_EQ(git(folder, {"merge-base", "--is-ancestor", QString::fromStdString(theirs), "origin/main"}), "");
        EXPECT_EQ(github.file("acme", "my-project", "by-hand.txt"), "mine\n");
        EXPECT_EQ(github.file("acme", "my-project", "note.txt"), "hello\n");
        EXPECT_EQ(github.file("acme", "my-project", "sub/deep.txt"), "deep\n");
        EXPECT_EQ(git(folder, {"status", "--porcelain", "--branch"}), "## main...origin/main");
        EXPECT_FALSE(BackupMarker::present(folder));
    }
}

TEST_F(BackupInterruption, AHungRepositoryCreationEndsAtItsTimeOut) {
    // Given GitHub's tool that never answers, we expect the publish step to end at its time-out
    // with a failure, the tool's process gone, and the folder as it was.
    const auto before = personsFiles(folder);
    github.failWhen({.args = {"repo", "create"}, .prefix = true, .exit = 1, .sleepSeconds = 3600});

    const Outcome outcome = QCoro::waitFor(Backup::run(folder, "First backup to GitHub from Test", std::nullopt,
                                                       Backup::toGitHub("acme", "my-project", false, 1)));

    EXPECT_FALSE(outcome.succeeded());
    ASSERT_EQ(github.calls().size(), 1u);
    const int pid = github.calls()[0].entry["pid"].get<int>();
    EXPECT_NE(::kill(pid, 0), 0) << "the tool was ended and collected";
    EXPECT_EQ(personsFiles(folder), before);
    EXPECT_FALSE(fs::exists(folder / ".git"));
    EXPECT_FALSE(fs::exists(folder / ".gitignore"));
}

} // namespace
