#include "selftest/auto_save_backup_checks.h"

#include "backup/backup.h"
#include "backup/loose_folder.h"
#include "claude/auto_save_queue.h"
#include "platform/byte_text.h"
#include "tools/shell.h"
#include "tools/tools.h"

#include <chrono>

namespace fs = std::filesystem;

namespace SelfTest {
namespace {

/// GitHub refuses files over 100 MB; the test file is exactly 100 MiB.
constexpr long long hundredMiB = 104'857'600;

/// Turns of Claude Code in nonstop work: one a minute, each followed 30 seconds later by a look
/// at what is due.
constexpr int nonstopTurns = 41;

const QString codeFile = QStringLiteral("main.cpp");

/// Stands in for publishing when nothing may be published: notes that it ran.
QCoro::Task<Outcome> recordOnly(bool *published, fs::path) {
    *published = true;
    co_return Outcome::success();
}

/// Stands in for publishing and does nothing.
QCoro::Task<Outcome> succeedOnly(fs::path) { co_return Outcome::success(); }

} // namespace

QStringList autoSaveCheckNames() {
    return {"autosave: waits while replies keep coming", "autosave: one save after 3 quiet minutes",
            "autosave: nothing left queued after saving",
            "autosave: nonstop work still saves every 15 min (not every reply)",
            "autosave: each project has its own timer"};
}

QCoro::Task<> autoSaveChecks(Run &run) {
    AutoSaveQueue queue(180, 900);
    const AutoSaveQueue::Time start = AutoSaveQueue::Clock::now();
    const auto at = [start](int seconds) { return start + std::chrono::seconds(seconds); };

    // Replies in a burst: nothing is due until three quiet minutes after the last one.
    queue.note(QString("burst"), at(0));
    queue.note(QString("burst"), at(60));
    queue.note(QString("burst"), at(120));
    run.check(QString("autosave: waits while replies keep coming"), queue.takeDue(at(200)).isEmpty(), QString());
    run.check(QString("autosave: one save after 3 quiet minutes"), queue.takeDue(at(301)) == QStringList("burst"),
              QString());
    run.check(QString("autosave: nothing left queued after saving"), queue.isEmpty(), QString());

    // A reply every minute: never three quiet minutes, yet saved every fifteen.
    int saves = 0;
    for (int i = 0; i < nonstopTurns; ++i) {
        queue.note(QString("nonstop"), at(60 * i));
        saves += static_cast<int>(queue.takeDue(at(60 * i + 30)).size());
    }
    run.check(QString("autosave: nonstop work still saves every 15 min (not every reply)"), saves == 2,
              QString::number(saves) + QString(" saves in ") + QString::number(nonstopTurns) + QString(" replies"));

    // Two more projects on the same queue. "nonstop" is still queued with turns later than this
    // look; time that runs backwards from a project's turns never makes it due.
    queue.note(QString("a"), at(0));
    queue.note(QString("b"), at(170));
    run.check(QString("autosave: each project has its own timer"), queue.takeDue(at(181)) == QStringList("a"),
              QString());
    co_return;
}

QStringList backupCheckNames() {
    return {"backup: repo names are GitHub-safe",
            "backup: a normal folder is backed up",
            "backup: code is on GitHub",
            "backup: password files stay on this computer",
            "backup: build junk stays on this computer",
            "backup: a 100 MB file is refused",
            "backup: nothing was sent to GitHub",
            "backup: the folder is put back exactly as it was",
            "backup: a folder with only build files is skipped",
            "backup: and left untouched"};
}

QCoro::Task<> backupChecks(PushStep pushTo, Run &run) {
    const std::optional<Git::Identity> identity = run.identity();
    const fs::path documents = run.root() / "Documents";

    LooseFolder sample;
    sample.name = QString("MY SAMPLE PROJECT");
    const QString repoName = sample.repoName();
    run.check(QString("backup: repo names are GitHub-safe"), repoName == QString("my-sample-project"), repoName);

    // A normal folder: its code goes to GitHub, its key file and build output do not.
    const fs::path loose = run.root() / "loose.git";
    const fs::path laptop = documents / "My Laptop Project";
    co_await Run::makeBare(loose);
    Run::put(laptop / ByteText::toPath(codeFile), QString("int main() { return 0; }"));
    Run::put(laptop / ".env", QString("API_KEY=quince"));
    Run::put(laptop / "build" / "out.o", QString("junk"));
    Outcome backedUp = co_await Backup::run(laptop, QString("first"), identity, pushTo(loose));
    run.outcome(QString("backup: a normal folder is backed up"), backedUp);
    QStringList listArgs;
    listArgs << QString("--git-dir") << ByteText::fromPath(loose) << QString("ls-tree") << QString("-r")
             << QString("--name-only") << QString("main");
    const ShellResult listing = co_await Shell::run(QString::fromLatin1(Tools::git), listArgs);
    // What is missing from GitHub only counts when git could list what is there.
    const QString listed = listing.ok() ? listing.trimmedOut() : listing.message();
    run.check(QString("backup: code is on GitHub"), listing.ok() && listing.out.contains(codeFile), listed);
    run.check(QString("backup: password files stay on this computer"),
              listing.ok() && !listing.out.contains(QString(".env")), listed);
    run.check(QString("backup: build junk stays on this computer"),
              listing.ok() && !listing.out.contains(QString("build/")), listed);

    // A file over GitHub's limit: refused before anything is published, and the folder is as it was.
    const fs::path video = documents / "Video Stuff";
    Run::put(video / "notes.txt", QString("notes"));
    Run::makeLargeFile(video / "movie.mov", hundredMiB);
    bool published = false;
    Outcome tooBig = co_await Backup::run(video, QString("first"), identity, std::bind_front(recordOnly, &published));
    run.refusal(QString("backup: a 100 MB file is refused"), tooBig, QString("100 MB"), QString("it was backed up"));
    // Nothing sent because the size check stopped it, not because the backup never began.
    const bool refusedForSize = !tooBig.succeeded() && tooBig.text().contains(QString("100 MB"));
    run.check(QString("backup: nothing was sent to GitHub"), refusedForSize && !published, QString());
    std::error_code ec;
    const bool putBack = !fs::exists(video / ".git", ec) && !fs::exists(video / ".gitignore", ec) &&
                         Run::reads(video / "notes.txt", QString("notes"));
    run.check(QString("backup: the folder is put back exactly as it was"), putBack, QString());

    // Only build output: nothing worth a repository.
    const fs::path builds = documents / "Only Builds";
    Run::put(builds / "build" / "a.o", QString("x"));
    Outcome skipped = co_await Backup::run(builds, QString("first"), identity, succeedOnly);
    run.refusal(QString("backup: a folder with only build files is skipped"), skipped, QString("Nothing to back up"),
                QString("it was backed up"));
    std::error_code gone;
    const bool untouched = Run::reads(builds / "build" / "a.o", QString("x")) && !fs::exists(builds / ".git", gone);
    run.check(QString("backup: and left untouched"), untouched, QString());
}

} // namespace SelfTest
