/*
 * Tests Backup::run on a folder in a temporary home, with a publish step from Publisher that
 * answers a chosen Outcome and counts its calls. snapshot records every item below the folder, so
 * a test can prove that a refusal or failure left the folder byte for byte as it was. The cases
 * cover fresh folders, ignore files, the per-file and total size limits, other projects inside the
 * folder, linked copies, and leftovers of ended runs. They also cover repositories that hold the
 * person's own staging and merges left half-done.
 */
#include "backup/backup.h"
#include "kit/conflicts.h"
#include "kit/git_fixture.h"
#include "tools/git_actions.h"
#include "tools/git_sentences.h"

#include <QCoroTask>

#include <fcntl.h>
#include <map>
#include <unistd.h>

using kit::git;
namespace fs = std::filesystem;

namespace {

// The refusal Backup::sizeRefusal gives when the files together pass 2 GiB, as the BackupSizes
// cases trace.
const QString tooBigTotal =
    QStringLiteral("Too big for GitHub (over 2 GB). Nothing was changed. Use a drive or cloud storage for this one.");
// Expected both for a folder of only ignored files and for a repository with everything already
// committed.
const QString nothingToBackUp = QStringLiteral("Nothing to back up (only build files or hidden files).");

// The path is the one git lists, relative to the folder, such as "a/big.bin".
QString fileTooBig(const QString &path) {
    return u'"' + path +
           QStringLiteral(
               "\" is over GitHub's 100 MB limit. Nothing was changed. Move it out of the folder, or open it "
               "in Claude.");
}

/// A file of `size` bytes that takes no room on disk.
void sparse(const fs::path &path, std::uintmax_t size) {
    kit::writeFile(path, "");
    // writeFile makes the file and its parent folders, since tests pass nested paths here;
    // resize_file then sets the length without writing the bytes.
    fs::resize_file(path, size);
}

/// Everything below `folder`, hidden items and links included: path → contents, "<folder>" or
/// "-> target".
std::map<std::string, std::string> snapshot(const fs::path &folder) {
    std::map<std::string, std::string> items;
    // The iterator does not follow links to folders, so a ".git" link is recorded and not walked
    // into.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), folder).string();
        // Links are checked first because is_directory follows a link; without this, a link to a
        // folder would read as "<folder>".
        if (it->is_symlink())
            items[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            items[relative] = "<folder>";
        else if (fs::file_size(it->path()) > 1'000'000)
            items[relative] = "<" + std::to_string(fs::file_size(it->path())) + " bytes>";
        else
            items[relative] = kit::readFile(it->path());
    }
    return items;
}

// A Task that is complete as soon as it is awaited, which is what a publish step must return.
QCoro::Task<Outcome> answer(Outcome outcome) { co_return outcome; }

/// A publish step that answers `outcome`, counting its calls and first doing `before` to the
/// committed folder.
struct Publisher {
    int calls = 0;
    std::function<void(const fs::path &)> before;

    Backup::Publish answering(Outcome outcome) {
        // The step captures this, so the Publisher must outlive the run; each call gets the folder
        // that was committed.
        return [this, outcome](fs::path folder) {
            ++calls;
            // Runs after the commit and before the answer, so a test can change the folder as if
            // the person did so while publishing.
            if (before) before(folder);
            return answer(outcome);
        };
    }
};

bool present(const fs::path &path) {
    std::error_code ec;
    // symlink_status counts a link that leads nowhere as present; the error_code makes a missing
    // path give false instead of throwing.
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

class BackupRun : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        // The folder's last name, "Notes", is the name the refusals quote.
        folder = home() / "Documents" / "Notes";
        fs::create_directories(folder);
    }

    Outcome backUp(Backup::Publish publish) {
        // waitFor runs the event loop until the backup answers; the fixed commit message is what
        // the log checks expect.
        return QCoro::waitFor(Backup::run(folder, "First backup to GitHub from Desk", std::nullopt, publish));
    }
    // The tracked paths in git's order, one per line, as the expected texts show.
    std::string tracked() { return git(folder, {"ls-files"}); }

    fs::path folder;
    Publisher publisher;
};

TEST_F(BackupRun, AFreshFolderGetsTheIgnoreFileAndOneCommitThenIsPublished) {
    // Given a folder with a note, build output and secrets, we expect a repository on "main" with
    // one commit of the note and the ignore file, handed to the publish step once.
    kit::writeFile(folder / "note.txt", "hello\n");
    // Build output, dependencies, an env file, a secret-named file, a key, a log and a Finder file
    // must all be kept out by Backup::ignore, since only ".gitignore" and "note.txt" end up
    // tracked.
    kit::writeFile(folder / "build" / "out.o", "binary");
    kit::writeFile(folder / "node_modules" / "x" / "index.js", "js");
    kit::writeFile(folder / ".env", "TOKEN=1");
    kit::writeFile(folder / "my-secret.txt", "s");
    kit::writeFile(folder / "server.pem", "key");
    kit::writeFile(folder / "app.log", "log");
    kit::writeFile(folder / ".DS_Store", "finder");
    fs::path published;
    publisher.before = [&](const fs::path &f) { published = f; };

    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::success());

    EXPECT_EQ(publisher.calls, 1);
    EXPECT_EQ(published, folder);
    EXPECT_EQ(kit::readFile(folder / ".gitignore"), Backup::ignore.toStdString());
    // The ignore text is pinned at 214 characters over 18 newlines, so any change to it shows up
    // here.
    EXPECT_EQ(Backup::ignore.size(), 214);
    EXPECT_EQ(Backup::ignore.count(u'\n'), 18);
    EXPECT_EQ(tracked(), ".gitignore\nnote.txt");
    EXPECT_EQ(git(folder, {"log", "--format=%s"}), "First backup to GitHub from Desk");
    EXPECT_EQ(git(folder, {"symbolic-ref", "--short", "HEAD"}), "main");
    EXPECT_EQ(git(folder, {"status", "--porcelain"}), "");
}

// The folder's own ignore file takes the place of Backup::ignore, so "app.log" is tracked and
// "scratch.tmp" is not.
TEST_F(BackupRun, AnIgnoreFileOfTheFoldersOwnIsKeptUntouched) {
    kit::writeFile(folder / ".gitignore", "*.tmp\n");
    kit::writeFile(folder / "note.txt", "hello\n");
    kit::writeFile(folder / "scratch.tmp", "tmp");
    kit::writeFile(folder / "app.log", "not ignored by this folder's own file");

    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::success());
    EXPECT_EQ(kit::readFile(folder / ".gitignore"), "*.tmp\n");
    EXPECT_EQ(tracked(), ".gitignore\napp.log\nnote.txt");
}

TEST_F(BackupRun, OnlyIgnoredFilesAreNothingToBackUpAndLeaveNoTrace) {
    kit::writeFile(folder / "build" / "out.o", "binary");
    kit::writeFile(folder / ".DS_Store", "finder");
    const auto before = snapshot(folder);

    // Nothing reaches the publish step, and neither a ".git" nor a ".gitignore" is left behind.
    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::failure(nothingToBackUp));
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_EQ(publisher.calls, 0);
}

TEST_F(BackupRun, AFileOfExactlyTheLimitGoes) {
    sparse(folder / "big.bin", Git::largestFileBytes);
    // 99,614,720 bytes is 95 × 1,048,576; a file of exactly that size passes, so the limit is
    // inclusive.
    EXPECT_EQ(Git::largestFileBytes, 99'614'720);
    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::success());
    EXPECT_EQ(tracked(), ".gitignore\nbig.bin");
}

TEST_F(BackupRun, AFileOneByteOverTheLimitIsRefusedNamingTheFirstInGitsOrder) {
    // Given two files over the limit, made in the other order, we expect the refusal to name the
    // first that git lists, and the folder exactly as it was.
    sparse(folder / "b-big.bin", Git::largestFileBytes + 1);
    // Made after "b-big.bin" but named in the refusal, because git lists "a/big.bin" first.
    sparse(folder / "a" / "big.bin", Git::largestFileBytes + 1);
    kit::writeFile(folder / "note.txt", "hello\n");
    const auto before = snapshot(folder);

    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::failure(fileTooBig("a/big.bin")));
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_EQ(publisher.calls, 0);
}

TEST_F(BackupRun, AFileOverTheLimitWhoseNameIsNotUtf8IsRefusedToo) {
    // The 0xff byte is not valid UTF-8; the expected name goes through fromUtf8 the same way the
    // refusal's name does.
    sparse(folder / "clip-\xff.mov", Git::largestFileBytes + 1);
    kit::writeFile(folder / "note.txt", "hello\n");
    const auto before = snapshot(folder);

    const Outcome outcome = backUp(publisher.answering(Outcome::success()));
    EXPECT_EQ(outcome, Outcome::failure(fileTooBig(QString::fromUtf8("clip-\xff.mov"))));
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_EQ(publisher.calls, 0);
}

TEST_F(BackupRun, FailedStepsOfAFreshFolderTakeAwayExactlyWhatTheRunMade) {
    // Given a folder of plain files, we expect every failure to leave it exactly as it was: the
    // run's own ".git" and ".gitignore" go, and nothing else.
    kit::writeFile(folder / "note.txt", "hello\n");
    kit::writeFile(folder / "inner" / "file.txt", "inner\n");
    const auto before = snapshot(folder);
    // Kept so the filter case can build on the plain configuration after the author case has
    // replaced it.
    const std::string gitConfig = kit::readFile(home() / ".gitconfig");

    {
        SCOPED_TRACE("publish fails");
        // This is the only case that reaches the publish step; each of the later cases fails at an
        // earlier step.
        EXPECT_EQ(backUp(publisher.answering(Outcome::failure("HTTP 502"))), Outcome::failure("HTTP 502"));
        EXPECT_EQ(publisher.calls, 1);
        EXPECT_EQ(snapshot(folder), before);
    }
    {
        SCOPED_TRACE("commit fails: no author");
        // With useConfigOnly and no name or email, the commit finds no author and fails.
        kit::writeFile(home() / ".gitconfig", "[user]\n\tuseConfigOnly = true\n");
        const Outcome outcome = backUp(publisher.answering(Outcome::success()));
        EXPECT_TRUE(outcome.text().startsWith("fatal: no email was given")) << outcome.text().toStdString();
        EXPECT_EQ(snapshot(folder), before);
    }
    {
        SCOPED_TRACE("staging fails: a filter git must use fails");
        // required = true makes the failing clean filter stop staging, instead of git taking the
        // file as it is.
        kit::writeFile(root() / "attributes", "note.txt filter=broken\n");
        kit::writeFile(home() / ".gitconfig", gitConfig +
                                                  "[core]\n\tattributesFile = " + (root() / "attributes").string() +
                                                  "\n[filter \"broken\"]\n\tclean = exit 1\n\trequired = true\n");
        const Outcome outcome = backUp(publisher.answering(Outcome::success()));
        EXPECT_TRUE(outcome.text().contains("filter")) << outcome.text().toStdString();
        EXPECT_EQ(snapshot(folder), before);
    }
    {
        SCOPED_TRACE("init fails: git cannot read its configuration");
        // An unreadable configuration makes even the first git command fail.
        kit::writeFile(home() / ".gitconfig", "[[[ not a config\n");
        const Outcome outcome = backUp(publisher.answering(Outcome::success()));
        EXPECT_TRUE(outcome.text().startsWith("fatal: bad config line 1")) << outcome.text().toStdString();
        EXPECT_EQ(snapshot(folder), before);
    }
    // Still one call, because the three later failures all came before publishing.
    EXPECT_EQ(publisher.calls, 1);
}

// One kind of other project inside the folder, with the sub-folder path the refusal must name.
struct NestedCase {
    const char *label;
    /// Makes the other project(s) inside the folder.
    std::function<void(const fs::path &folder)> make;
    /// The sub-folder the refusal names.
    const char *named;
};

class BackupNested : public BackupRun, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(BackupNested, AnotherProjectInsideIsRefusedAndNothingChanges) {
    // Given a folder that holds another project with a history of its own, we expect a refusal
    // naming it, the folder byte for byte as it was and nothing published.
    kit::writeFile(folder / "note.txt", "hello\n");
    // Made before the snapshot, so the nested project is part of what must stay unchanged.
    GetParam().make(folder);
    const auto before = snapshot(folder);

    const Outcome outcome = backUp(publisher.answering(Outcome::success()));

    // The refusal names the outer folder by its last name and the inner project by its path below
    // it.
    EXPECT_EQ(outcome, Outcome::failure(QString("Notes holds another project with its own history (") +
                                        GetParam().named + "). Nothing was changed."));
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_EQ(publisher.calls, 0);
}

/// A repository at `at` with one commit and a change not committed.
void projectWithHistory(const fs::path &at) {
    // The file is written first, so that init, add and commit find it.
    kit::writeFile(at / "committed.txt", "in a commit\n");
    git(at, {"init", "--quiet"});
    git(at, {"add", "-A"});
    git(at, {"commit", "--quiet", "-m", "inner"});
    kit::writeFile(at / "changed.txt", "not committed\n");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BackupNested,
    ::testing::Values(
        NestedCase{"WithCommitsAndChanges", [](const fs::path &f) { projectWithHistory(f / "nested"); }, "nested"},
        NestedCase{"EmptyRepository",
                   [](const fs::path &f) {
                       // git init with a path creates "fresh" with no commit; an empty repository
                       // still counts as a history of its own.
                       git(f, {"init", "--quiet", "fresh"});
                   },
                   "fresh"},
        NestedCase{"DeepDownTheFirstInGitsOrder",
                   [](const fs::path &f) {
                       // Made in the other order; "a/x y/one" is named because git lists it first,
                       // and the space stays unquoted.
                       projectWithHistory(f / "b" / "two");
                       projectWithHistory(f / "a" / "x y" / "one");
                   },
                   "a/x y/one"},
        NestedCase{"HiddenFolder", [](const fs::path &f) { projectWithHistory(f / ".tools" / "lib"); }, ".tools/lib"},
        NestedCase{"LinkedCopyOfAnotherRepository",
                   [](const fs::path &f) {
                       // The main repository sits beside the folder, and the linked copy inside it
                       // has a ".git" that is a file.
                       projectWithHistory(f.parent_path() / "main");
                       git(f.parent_path() / "main",
                           {"worktree", "add", "--quiet", "-b", "side", QString::fromStdString((f / "copy").string())});
                   },
                   "copy"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(BackupRun, AnotherProjectInAnIgnoredFolderStaysOutAndTheRestIsBackedUp) {
    kit::writeFile(folder / "note.txt", "hello\n");
    // node_modules is kept out by Backup::ignore and vendor/lib by vendor's own ignore file, so
    // neither project causes a refusal.
    projectWithHistory(folder / "node_modules" / "tool");
    kit::writeFile(folder / "vendor" / "keep.txt", "kept\n");
    projectWithHistory(folder / "vendor" / "lib");
    kit::writeFile(folder / "vendor" / ".gitignore", "lib/\n");

    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::success());
    EXPECT_EQ(tracked(), ".gitignore\nnote.txt\nvendor/.gitignore\nvendor/keep.txt");
}

TEST_F(BackupRun, ALinkedCopyOfAnotherRepositoryIsRefusedAndItsHistoryUntouched) {
    // Given a folder that is a linked copy of a repository elsewhere (its ".git" a file), we
    // expect a refusal and no commit in that repository.
    const fs::path main = home() / "main";
    projectWithHistory(main);
    // git worktree add makes the folder itself, so the folder is removed first.
    fs::remove_all(folder);
    git(main, {"worktree", "add", "--quiet", "-b", "side", QString::fromStdString(folder.string())});
    kit::writeFile(folder / "new.txt", "new\n");
    const std::string head = git(main, {"rev-parse", "side"});
    const auto before = snapshot(folder);

    const Outcome outcome = backUp(publisher.answering(Outcome::success()));

    EXPECT_EQ(outcome, Outcome::failure("Notes is a copy of another project, whose history is kept outside this "
                                        "folder. Nothing was changed."));
    EXPECT_EQ(snapshot(folder), before);
    // The branch of the linked copy still points where it did: no commit was made in the other
    // repository.
    EXPECT_EQ(git(main, {"rev-parse", "side"}), head);
    // The new file is still untracked, so nothing was staged in the copy either.
    EXPECT_EQ(git(folder, {"status", "--porcelain"}), "?? new.txt");
    EXPECT_EQ(publisher.calls, 0);
}

TEST_F(BackupRun, LeftoversOfAnEndedRunAreRecognisedAndTakenAway) {
    // Given what a run ended before it published leaves (its marked ".git", its ignore file, a
    // half-written ignore file and a half-made ".git" folder), we expect a new backup that is
    // refused to leave none of it, and one that goes through to start afresh.
    kit::writeFile(folder / "note.txt", "hello\n");
    // Taken before the leftovers are planted, so the equality after the refusal shows they were
    // all removed.
    const auto before = snapshot(folder);
    kit::writeFile(folder / ".gitignore", Backup::ignore.toStdString());
    git(folder, {"init", "--quiet", "-b", "main"});
    // The mark in ".git" says an earlier run made both the ".git" and the ignore file, so both
    // count as the run's own.
    kit::writeFile(folder / ".git" / "foldwright-backup", "{\"madeGit\": true, \"madeIgnore\": true}\n");
    // A half-written temporary ignore file and a half-made ".git" under a temporary name are also
    // recognised by their names.
    kit::writeFile(folder / ".gitignore.foldwright-Ab12Cd", Backup::ignore.toStdString().substr(0, 20));
    kit::writeFile(folder / ".foldwright-git-Xy34Zw" / "foldwright-backup", "{}\n");
    // A file over the limit forces a refusal, so the clean-up on refusal is what gets tested.
    sparse(folder / "huge.bin", Git::largestFileBytes + 1);

    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::failure(fileTooBig("huge.bin")));
    fs::remove(folder / "huge.bin");
    EXPECT_EQ(snapshot(folder), before);

    // Once the file is gone, the backup starts afresh and tracks only the new ignore file and the
    // note.
    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::success());
    EXPECT_EQ(tracked(), ".gitignore\nnote.txt");
}

TEST_F(BackupRun, AnIgnoreFileThatOnlyLooksLikeOursStays) {
    // Given an ignore file with our text but no mark saying a run wrote it, we expect it kept.
    kit::writeFile(folder / "note.txt", "hello\n");
    // Without the mark in ".git", this file counts as the person's, so the snapshot includes it
    // and it must stay.
    kit::writeFile(folder / ".gitignore", Backup::ignore.toStdString());
    sparse(folder / "huge.bin", Git::largestFileBytes + 1);
    const auto before = snapshot(folder);
    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::failure(fileTooBig("huge.bin")));
    EXPECT_EQ(snapshot(folder), before);
}

TEST_F(BackupRun, AnIgnoreFileThePersonWroteDuringTheRunStays) {
    kit::writeFile(folder / "note.txt", "hello\n");
    // The publish step rewrites ".gitignore" after the commit; the failure removes the run's
    // ".git" but keeps the changed file.
    publisher.before = [](const fs::path &f) { kit::writeFile(f / ".gitignore", "mine\n"); };
    EXPECT_EQ(backUp(publisher.answering(Outcome::failure("HTTP 502"))), Outcome::failure("HTTP 502"));
    EXPECT_FALSE(present(folder / ".git"));
    EXPECT_EQ(kit::readFile(folder / ".gitignore"), "mine\n");
}

TEST_F(BackupRun, AGitLinkThatLeadsNowhereCountsAsThereAndStays) {
    kit::writeFile(folder / "note.txt", "hello\n");
    // A ".git" link whose target does not exist still makes the folder count as a repository, so
    // no new one is made over it.
    fs::create_directory_symlink(home() / "gone", folder / ".git");
    const auto before = snapshot(folder);
    const Outcome outcome = backUp(publisher.answering(Outcome::success()));
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(snapshot(folder), before);
}

class BackupExistingRepository : public BackupRun {
protected:
    void SetUp() override {
        BackupRun::SetUp();
        git(folder, {"init", "--quiet", "-b", "work"});
        // commitFile makes "a.txt" with "v1" in a first commit on the branch "work".
        commitFile(folder, "a.txt", "v1\n", "mine");
        // Staged "v2", then changed again without staging: the staging is the person's own work.
        kit::writeFile(folder / "a.txt", "v2\n");
        git(folder, {"add", "a.txt"});
        kit::writeFile(folder / "a.txt", "v3\n");
        kit::writeFile(folder / "new.txt", "new\n");
        head = git(folder, {"rev-parse", "HEAD"});
    }

    /// The repository as the person left it: same commit, "v2" staged, "v3" in the file, the new
    /// file untracked.
    void expectAsLeft() {
        EXPECT_EQ(git(folder, {"rev-parse", "HEAD"}), head);
        EXPECT_EQ(git(folder, {"show", ":a.txt"}), "v2");
        EXPECT_EQ(kit::readFile(folder / "a.txt"), "v3\n");
        // "MM" means staged and unstaged changes to a.txt, and new.txt is still untracked.
        EXPECT_EQ(git(folder, {"status", "--porcelain"}), "MM a.txt\n?? new.txt");
    }

    std::string head;
};

TEST_F(BackupExistingRepository, ARefusalPutsBackTheStagedChangesAndTakesOnlyTheMadeIgnoreFile) {
    sparse(folder / "huge.bin", Git::largestFileBytes + 1);
    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::failure(fileTooBig("huge.bin")));
    // The person's repository stays; only the ignore file the run made is taken away.
    EXPECT_TRUE(present(folder / ".git" / "HEAD"));
    EXPECT_FALSE(present(folder / ".gitignore"));
    fs::remove(folder / "huge.bin");
    expectAsLeft();
}

TEST_F(BackupExistingRepository, EverythingCommittedIsNothingToBackUp) {
    git(folder, {"add", "-A"});
    git(folder, {"commit", "--quiet", "-m", "all"});
    head = git(folder, {"rev-parse", "HEAD"});
    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::failure(nothingToBackUp));
    EXPECT_EQ(git(folder, {"rev-parse", "HEAD"}), head);
    EXPECT_EQ(git(folder, {"status", "--porcelain"}), "");
    // No ignore file is left, because nothing was committed.
    EXPECT_FALSE(present(folder / ".gitignore"));
}

TEST_F(BackupExistingRepository, AFailedCommitRemovesNothingAndPutsBackTheStaging) {
    // A hook of the repository blocks the commit, and its standard error becomes the failure text.
    kit::writeFile(folder / ".git" / "hooks" / "pre-commit", "#!/bin/sh\necho 'blocked by a hook' >&2\nexit 1\n");
    fs::permissions(folder / ".git" / "hooks" / "pre-commit", fs::perms::owner_all);
    EXPECT_EQ(backUp(publisher.answering(Outcome::success())), Outcome::failure("blocked by a hook"));
    // The test removes the ignore file itself before checking that the staging came back.
    EXPECT_EQ(kit::readFile(folder / ".gitignore"), Backup::ignore.toStdString()) << "nothing is removed";
    fs::remove(folder / ".gitignore");
    expectAsLeft();
}

TEST_F(BackupExistingRepository, AFailedStagingRemovesOnlyTheMadeIgnoreFile) {
    kit::writeFile(folder / ".git" / "index.lock", "");
    // Held open, as a live git holds it: the backup waits a while, leaves it alone, and says so.
    const int held = ::open((folder / ".git" / "index.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const Outcome outcome = backUp(publisher.answering(Outcome::success()));
    ::close(held);
    EXPECT_EQ(outcome, Outcome::failure(GitSentences::gitBusy));
    // The run gave up before staging, so the ignore file it made is removed again.
    EXPECT_FALSE(present(folder / ".gitignore"));
    fs::remove(folder / ".git" / "index.lock");
    expectAsLeft();
}

TEST_F(BackupExistingRepository, AFailedPublishKeepsTheNewCommit) {
    EXPECT_EQ(backUp(publisher.answering(Outcome::failure("HTTP 502"))), Outcome::failure("HTTP 502"));
    // After a failed publish, the backup commit stays on top of the person's commit and takes in
    // every change, the ignore file included.
    EXPECT_EQ(git(folder, {"rev-parse", "HEAD~1"}), head);
    EXPECT_EQ(git(folder, {"log", "-1", "--format=%s"}), "First backup to GitHub from Desk");
    EXPECT_EQ(git(folder, {"status", "--porcelain"}), "");
    EXPECT_TRUE(present(folder / ".gitignore"));
}

struct SizeCase {
    const char *label;
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    // No refusal means the files are accepted.
    std::optional<QString> refusal;
};

// Only sizeRefusal is called, on a plain folder, so no repository is needed.
class BackupSizes : public kit::TempHome, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BackupSizes, EachFileThenTheirSumIsHeldToItsLimit) {
    const fs::path folder = home() / "sizes";
    std::vector<std::string> paths;
    for (const auto &[name, size] : GetParam().files) {
        // A size of 0 makes no file at all, which is the missing-file case.
        if (size > 0) sparse(folder / name, size);
        paths.push_back(name);
    }
    EXPECT_EQ(Backup::sizeRefusal(folder, paths), GetParam().refusal);
}

constexpr std::uintmax_t fileLimit = 99'614'720;
/// 21 files at the limit and this one make exactly 2 GiB.
constexpr std::uintmax_t rest = 2'147'483'648 - 21 * fileLimit;

// filesTo2GiB(rest) totals 21 × 99,614,720 + 55,574,528 = 2,147,483,648 bytes; every file is
// within its own limit, so only the sum can refuse.
std::vector<std::pair<std::string, std::uintmax_t>> filesTo2GiB(std::uintmax_t last) {
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    for (int i = 0; i < 21; ++i)
        files.emplace_back("f" + std::to_string(i), fileLimit);
    files.emplace_back("last", last);
    return files;
}

INSTANTIATE_TEST_SUITE_P(Limits, BackupSizes,
                         ::testing::Values(SizeCase{"ExactlyTwoGiBGoes", filesTo2GiB(rest), std::nullopt},
                                           SizeCase{"OneByteMoreIsTooBig", filesTo2GiB(rest + 1), tooBigTotal},
                                           SizeCase{"AFileOverItsLimitIsNamedEvenAfterTheSumIsOver",
                                                    [] {
                                                        // The sum is already over, yet the file over its own
                                                        // limit is what the refusal names.
                                                        auto files = filesTo2GiB(rest + 1);
                                                        files.emplace_back("z-huge", fileLimit + 1);
                                                        return files;
                                                    }(),
                                                    fileTooBig("z-huge")},
                                           SizeCase{"ANameThatIsNotUtf8IsMeasuredToo",
                                                    {{"caf\xe9.bin", fileLimit + 1}},
                                                    fileTooBig(QString::fromUtf8("caf\xe9.bin"))},
                                           SizeCase{"NamesThatAreNotUtf8CountTowardsTheSum",
                                                    [] {
                                                        auto files = filesTo2GiB(rest);
                                                        // A one-byte file whose name is not UTF-8 brings the
                                                        // sum to 2 GiB plus one.
                                                        files.emplace_back("\xff\xfe", 1);
                                                        return files;
                                                    }(),
                                                    tooBigTotal},
                                           SizeCase{"AMissingFileCountsNothing", {{"deleted.txt", 0}}, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.label); });

class BackupHalfDone : public BackupRun, public ::testing::WithParamInterface<conflicts::How> {};

TEST_P(BackupHalfDone, NothingIsStagedCommittedOrPublished) {
    git(folder, {"init", "--quiet", "-b", "main"});
    commitFile(folder, "README.md", "base\n", "mine");
    // conflicts::leave leaves README.md unmerged in the way given by the parameter.
    conflicts::leave(folder, GetParam());
    const std::string head = git(folder, {"rev-parse", "HEAD"});
    const std::string listed = git(folder, {"status", "--porcelain"});
    const std::string readme = kit::readFile(folder / "README.md");

    // The outcome is of kind halfDone, and its sentence points the person to finishing the merge.
    EXPECT_EQ(backUp(publisher.answering(Outcome::success())),
              Outcome::failure("A merge was left half-done. Open this project in Claude to finish it.",
                               Outcome::Kind::halfDone));
    EXPECT_EQ(publisher.calls, 0);
    EXPECT_EQ(git(folder, {"rev-parse", "HEAD"}), head);
    // The conflict is still recorded, so the backup did not stage over it.
    EXPECT_EQ(git(folder, {"diff", "--name-only", "--diff-filter=U"}), "README.md") << "still unmerged";
    EXPECT_EQ(git(folder, {"status", "--porcelain"}), listed);
    EXPECT_EQ(kit::readFile(folder / "README.md"), readme);
    EXPECT_FALSE(present(folder / ".gitignore"));
}

// Covers unmerged files left by a stash pop, a stash apply, a squash merge and a plain merge, each
// named by conflicts::name.
INSTANTIATE_TEST_SUITE_P(Conflicts, BackupHalfDone,
                         ::testing::Values(conflicts::How::stashPop, conflicts::How::stashApply,
                                           conflicts::How::mergeSquash, conflicts::How::merge),
                         [](const auto &info) { return std::string(conflicts::name(info.param)); });
