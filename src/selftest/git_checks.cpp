/*
 * Plays one project between two working copies, home and work, and a bare repository, calling the
 * git layer directly and checking the repository state after each step. Each block starts from the
 * state the previous one left: notes.txt's history runs from the first commit through the clash,
 * and the nested-project block downloads github.git's content again as its child. Many commits,
 * pushes and pulls that are not under test are awaited with their outcomes dropped, so a failure
 * among them shows only in the state or file checks that follow.
 */
#include "selftest/git_checks.h"

#include "platform/byte_text.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/git_sentences.h"

namespace SelfTest {
namespace {

/// GitHub refuses files over 100 MB; the test file is exactly 100 MiB.
constexpr long long hundredMiB = 104'857'600;

// Lists the paths staged for the next commit, one per line. Used to show that a refused commit
// leaves nothing staged.
const QStringList stagedNamesArgs{"diff", "--cached", "--name-only"};

} // namespace

// In the order gitChecks records them. "download around a nested project" is recorded twice under
// one name, once for the outcome and once for the files.
QStringList gitCheckNames() {
    return {"new project shows as not on GitHub",
            "save first commit",
            "push new branch",
            "after Save it's up to date",
            "download",
            "downloaded copy is up to date",
            "home shows unsaved change",
            "work shows newer on GitHub",
            "pull",
            "after Pull work is up to date",
            "work shows changed in both places",
            "sync different files",
            "after Sync work is up to date",
            "home gets work's file",
            "same-line clash is refused",
            "work's version is kept on this computer",
            "no half-done merge left behind",
            "100 MB file is refused",
            "nothing left staged after refusal",
            "download around a nested project",
            "parent folder is up to date"};
}

QCoro::Task<> gitChecks(Run &run) {
    const std::filesystem::path github = run.root() / "github.git";
    const std::filesystem::path home = run.root() / "home-mac";
    const std::filesystem::path work = run.root() / "work-mac";
    const std::optional<QString> mainBranch = QString("main");
    const std::optional<Git::Identity> identity = run.identity();

    // A new project, saved and pushed for the first time.
    Run::put(home / "notes.txt", QString("line 1\n"));
    // Before any commit or push, the new project must read as not on GitHub.
    co_await run.state(QString("new project shows as not on GitHub"), home, RepoState::noUpstream(1));
    Outcome committed = co_await Git::commitAll(home, QString("first"), identity);
    run.outcomeOnFailure(QString("save first commit"), committed);
    // true on the first push only; later pushes pass false, as the branch already exists on the
    // bare repository by then.
    Outcome pushed = co_await Git::push(home, true);
    run.outcomeOnFailure(QString("push new branch"), pushed);
    co_await run.state(QString("after Save it's up to date"), home, RepoState::upToDate());

    // The second computer downloads it.
    Outcome downloaded = co_await Git::download(ByteText::fromPath(github), mainBranch, work);
    run.outcome(QString("download"), downloaded);
    co_await run.state(QString("downloaded copy is up to date"), work, RepoState::upToDate());

    // A change on one computer is news on the other.
    Run::put(home / "notes.txt", QString("line 1\nline 2 from home\n"));
    co_await run.state(QString("home shows unsaved change"), home, RepoState::unsaved(1, 0));
    co_await Git::commitAll(home, QString("home edit"), identity);
    co_await Git::push(home, false);
    // Work must learn of home's pushed commit before it pulls.
    co_await run.state(QString("work shows newer on GitHub"), work, RepoState::behind(1));
    Outcome pulled = co_await Git::pull(work);
    run.outcomeOnFailure(QString("pull"), pulled);
    co_await run.state(QString("after Pull work is up to date"), work, RepoState::upToDate());

    // Changes to different files on both sides come together.
    Run::put(home / "home.txt", QString("only home\n"));
    co_await Git::commitAll(home, QString("home file"), identity);
    co_await Git::push(home, false);
    Run::put(work / "work.txt", QString("only work\n"));
    // Home has pushed home.txt while work.txt is unsaved, so the state must be Both; its plain
    // text is the detail when it is not.
    LocalStatus both = co_await Git::status(work, true);
    run.check(QString("work shows changed in both places"), both.state.is<RepoState::Both>(), both.state.plainText());
    // The two sides changed different files, so sync must commit work.txt and bring in home.txt
    // without a conflict.
    Outcome synced = co_await Git::sync(work, QString("work file"), identity);
    run.outcomeOnFailure(QString("sync different files"), synced);
    co_await run.state(QString("after Sync work is up to date"), work, RepoState::upToDate());
    // Its outcome is dropped; the existence check on work.txt tells whether the pull worked.
    co_await Git::pull(home);
    run.existence(QString("home gets work's file"), home / "work.txt");

    // The same line changed on both sides: the sync must refuse and leave no rebase behind.
    Run::put(home / "notes.txt", QString("HOME version\n"));
    co_await Git::commitAll(home, QString("home clash"), identity);
    co_await Git::push(home, false);
    Run::put(work / "notes.txt", QString("WORK version\n"));
    // Both sides rewrote notes.txt's only line, so the sync cannot merge, and its refusal must
    // carry the syncConflict sentence.
    Outcome clash = co_await Git::sync(work, QString("work clash"), identity);
    // Refused for the clash itself: any other failure (no working copy at all) says Claude too.
    run.refusal(QString("same-line clash is refused"), clash, GitSentences::syncConflict, QString("it merged"));
    // A missing file reads as empty, so the check fails with an empty detail instead of throwing.
    const QString kept = Run::read(work / "notes.txt").value_or(QString());
    run.check(QString("work's version is kept on this computer"), kept == QString("WORK version\n"), kept);
    std::error_code ec;
    // The .git test comes first so that a removed working copy does not pass as clean.
    // rebase-merge is the folder git leaves behind while a rebase is unfinished.
    const bool leftClean =
        std::filesystem::exists(work / ".git", ec) && !std::filesystem::exists(work / ".git" / "rebase-merge", ec);
    run.check(QString("no half-done merge left behind"), leftClean, QString());

    // A file over GitHub's limit: refused, and nothing stays staged.
    Run::makeLargeFile(work / "huge.bin", hundredMiB);
    // huge.bin is exactly 100 MiB, over GitHub's 100 MB limit, and commitAll must refuse with text
    // that names 100 MB.
    Outcome big = co_await Git::commitAll(work, QString("big"), identity);
    run.refusal(QString("100 MB file is refused"), big, QString("100 MB"), QString("it was committed"));
    ShellResult staged = co_await Git::run(stagedNamesArgs, work);
    // Empty only counts when git could list: a failed listing is empty too.
    run.check(QString("nothing left staged after refusal"), staged.ok() && staged.trimmedOut().isEmpty(),
              staged.ok() ? staged.trimmedOut() : staged.message());

    // A parent project downloaded into a folder that already holds a nested project.
    const std::filesystem::path parent = run.root() / "parent.git";
    const std::filesystem::path seed = run.root() / "seed";
    const std::filesystem::path newMac = run.root() / "NEWMAC" / "PARENT";
    co_await Run::makeBare(parent);
    co_await Run::makeWorkingCopy(seed, parent);
    Run::put(seed / ".gitignore", QString("child/\n"));
    Run::put(seed / "README.md", QString("parent\n"));
    co_await Git::commitAll(seed, QString("parent"), identity);
    co_await Git::push(seed, true);
    // The child is downloaded first, so newMac already holds child/notes.txt when the parent is
    // downloaded into newMac itself.
    co_await Git::download(ByteText::fromPath(github), mainBranch, newMac / "child");
    Outcome around = co_await Git::download(ByteText::fromPath(parent), mainBranch, newMac);
    run.outcomeOnFailure(QString("download around a nested project"), around);
    // Both the parent's README and the child's file must be there afterwards: downloading the
    // parent may neither refuse nor wipe the nested copy.
    const bool bothThere = std::filesystem::exists(newMac / "README.md", ec) &&
                           std::filesystem::exists(newMac / "child" / "notes.txt", ec);
    run.check(QString("download around a nested project"), bothThere, QString());
    // The ignored child/ must not make the parent folder look unsaved.
    co_await run.state(QString("parent folder is up to date"), newMac, RepoState::upToDate());
}

} // namespace SelfTest
