#include "claude/claude_config.h"
#include "kit/git_fixture.h"
#include "kit/wait.h"
#include "platform/claude_turn.h"
#include "platform/projects_folder.h"
#include "store/application.h"
#include "store_kit.h"

#include <QCoroTask>
#include <QDir>
#include <QLocale>
#include <QTest>

#include <functional>

using kit::git;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int hangMs = static_cast<int>(kit::hang.count());

using storekit::row;
/// Every state each row went through, one entry per change.
using storekit::Watch;

ClaudeSettingsRow claudeRow() {
    ClaudeSettingsRow row;
    row.clone = ClaudeConfig::shared().repoDir();
    return row;
}

RepoState stateOf(const Store &store, const QString &key) {
    for (const Project &p : store.projects())
        if (p.key == key) return p.state;
    return RepoState::notOnMac();
}

const RepoState autoSaving = RepoState::working("Auto-saving…");

/// A fixed moment in local time, so the text of the last auto-save is known.
Clock::Time moment(QTime time) {
    const QDateTime when(QDate(2026, 5, 4), time);
    return Clock::Time(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

/// Time as the test moves it on.
class TestClock final : public Clock {
public:
    Time at = moment(QTime(14, 7));
    Time now() override { return at; }
};

} // namespace

class AutoSave_ : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        documents = home() / "Work";
        fs::create_directories(documents);
        ProjectsFolder::set(documents);
        app = std::make_unique<Application>(Application::Outside{.clock = &clock});
        store = &app->store();
        autoSave = &app->autoSave();
    }
    void TearDown() override {
        app.reset();
        RepoTest::TearDown();
    }

    /// acme/<name> on GitHub, cloned to <projects folder>/<path>.
    fs::path cloned(const std::string &name, const std::string &path) {
        return makeProject("acme", name, documents / path);
    }
    fs::path onGitHub(const std::string &name) const { return github() / "acme" / (name + ".git"); }
    std::string headOnGitHub(const std::string &name, const QString &what = "main") {
        return git(onGitHub(name), {"log", "-1", "--format=%H", what});
    }
    QString in(const fs::path &relative) const { return QString::fromStdString((documents / relative).string()); }

    void turn(const QStringList &dirs) { autoSave->claudeFinishedTurn(dirs); }
    void after(std::chrono::seconds seconds) { clock.at += seconds; }
    void run() { QCoro::waitFor(autoSave->runDueAutoSaves()); }
    QString autoSaveMessage() const { return "Auto-saved from " + store->macName() + " after working with Claude"; }

    fs::path documents;
    TestClock clock;
    std::unique_ptr<Application> app;
    Store *store = nullptr;
    AutoSave *autoSave = nullptr;
};

// Which projects a turn notes.

struct TurnCase {
    const char *name;
    /// Folders of the turn; "{docs}" stands for the projects folder, "{claude}" for the settings clone.
    std::vector<std::string> dirs;
    QStringList noted;
};

class TurnFolders : public AutoSave_, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnFolders, NoteTheProjectsTheyLieInOrHold) {
    // Given local projects, one on GitHub only and the Claude-settings row, we expect the turn to
    // note exactly the local projects whose folder is, holds or lies in one of its folders.
    for (const char *folder : {"Clients/site/src/deep", "Clients/site-old", "Clients/gone", "blog"})
        fs::create_directories(documents / folder);
    const fs::path claudeClone = ClaudeConfig::shared().repoDir();
    fs::create_directories(claudeClone);
    store->setClaudeSettings(claudeRow());
    store->setProjects(
        {row("Clients/site"), row("Clients/site-old"), row("blog"), row("Clients/gone", RepoState::notOnMac(), false)});
    // A relative folder is read nowhere: not even against the app's own folder, which here is the
    // projects folder and would match every project.
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(documents.string()));

    QStringList dirs;
    for (std::string dir : GetParam().dirs) {
        if (dir.rfind("{docs}", 0) == 0) dir.replace(0, 6, documents.string());
        if (dir.rfind("{claude}", 0) == 0) dir.replace(0, 8, claudeClone.string());
        dirs << QString::fromStdString(dir);
    }
    turn(dirs);
    QDir::setCurrent(before);

    EXPECT_EQ(autoSave->autoSaveQueue().keys(), GetParam().noted);
    EXPECT_TRUE(autoSave->waitingDirs().isEmpty());
    if (GetParam().noted.isEmpty()) {
        EXPECT_EQ(autoSave->autoSaveTimer(), nullptr) << "no tick while nothing is queued";
    } else {
        ASSERT_NE(autoSave->autoSaveTimer(), nullptr);
        EXPECT_TRUE(autoSave->autoSaveTimer()->isActive());
        EXPECT_EQ(autoSave->autoSaveTimer()->interval(), 15000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TurnFolders,
    ::testing::Values(TurnCase{"ProjectFolder", {"{docs}/Clients/site"}, {"site"}},
                      TurnCase{"FolderInsideIt", {"{docs}/Clients/site/src/deep"}, {"site"}},
                      TurnCase{"TrailingSlash", {"{docs}/Clients/site/"}, {"site"}},
                      TurnCase{"FolderHoldingTwo", {"{docs}/Clients"}, {"site", "site-old"}},
                      TurnCase{"SiblingWithTheSameStart", {"{docs}/Clients/site-old"}, {"site-old"}},
                      TurnCase{"DotsResolved", {"{docs}/Clients/site/../site-old/."}, {"site-old"}},
                      TurnCase{"ProjectsFolderNotesEveryLocalProject", {"{docs}"}, {"blog", "site", "site-old"}},
                      TurnCase{"SeveralFolders", {"{docs}/blog", "{docs}/elsewhere"}, {"blog"}},
                      TurnCase{"Root", {"/"}, {}}, TurnCase{"NotOnThisComputer", {"{docs}/Clients/gone"}, {}},
                      TurnCase{"ClaudeSettingsClone", {"{claude}"}, {}}, TurnCase{"Empty", {""}, {}},
                      TurnCase{"Relative", {".", "Clients/site", "blog/"}, {}},
                      TurnCase{"RelativeBesideAbsolute", {".", "{docs}/blog"}, {"blog"}}),
    [](const ::testing::TestParamInfo<TurnCase> &info) { return std::string(info.param.name); });

TEST_F(AutoSave_, TurnsWhileAutoSaveIsOffChangeNothing) {
    store->setAutoSave(false);
    turn({in("site")});
    EXPECT_TRUE(autoSave->waitingDirs().isEmpty()) << "before the project list too";

    store->setProjects({row("site")});
    turn({in("site")});
    EXPECT_TRUE(autoSave->autoSaveQueue().isEmpty());
    EXPECT_EQ(autoSave->autoSaveTimer(), nullptr);
}

TEST_F(AutoSave_, TurnsBeforeTheProjectListWaitForItAndCountFromTheReplay) {
    // Given turns before the first list, we expect them noted when the refresh replays them, with
    // the time of the replay; relative and empty folders never wait.
    const fs::path work = cloned("site", "site");
    kit::writeFile(work / "notes.txt", "notes\n");
    turn({in("site"), "site", ""});
    turn({in("site/sub")});
    EXPECT_EQ(autoSave->waitingDirs(), (QStringList{in("site"), in("site/sub")}));
    EXPECT_TRUE(autoSave->autoSaveQueue().isEmpty());
    EXPECT_EQ(autoSave->autoSaveTimer(), nullptr);

    store->setProjects({row("site", RepoState::unsaved(1, 0))});
    after(600s);
    app->autoSave().replayWaitingTurns(); // as the refresh does once the list is built
    EXPECT_TRUE(autoSave->waitingDirs().isEmpty());
    EXPECT_EQ(autoSave->autoSaveQueue().keys(), QStringList{"site"});
    EXPECT_NE(autoSave->autoSaveTimer(), nullptr);

    after(179s);
    run();
    EXPECT_EQ(autoSave->autoSaveQueue().keys(), QStringList{"site"}) << "quiet counts from the replay";
    after(1s);
    run();
    EXPECT_EQ(headOnGitHub("site"), git(work, {"rev-parse", "HEAD"}));
}

TEST_F(AutoSave_, AListOfTheClaudeSettingsRowAloneIsBuiltAndTurnsDoNotWait) {
    store->setClaudeSettings(claudeRow());
    turn({in("site")});
    EXPECT_TRUE(autoSave->waitingDirs().isEmpty()) << "an owner without projects: nothing to note";
    EXPECT_TRUE(autoSave->autoSaveQueue().isEmpty());
}

// Saving.

TEST_F(AutoSave_, SavesOnceClaudeHasBeenQuietAndPushesWithItsMessage) {
    // Given two turns 60 seconds apart, we expect one save 180 seconds after the second: a
    // commit with the auto-save message on GitHub, the row going Auto-saving… → checking → up to
    // date, the time in the last auto-save, and the tick gone.
    const fs::path work = cloned("site", "Clients/site");
    kit::writeFile(work / "notes.txt", "notes\n");
    store->setProjects({row("Clients/site", RepoState::unsaved(1, 0))});
    const std::string before = headOnGitHub("site");
    Watch watch(*store);

    turn({in("Clients/site")});
    after(60s);
    turn({in("Clients/site/docs")});
    after(179s);
    run();
    EXPECT_EQ(headOnGitHub("site"), before);
    EXPECT_EQ(autoSave->autoSaveQueue().keys(), QStringList{"site"});
    EXPECT_NE(autoSave->autoSaveTimer(), nullptr);

    after(1s);
    run();
    EXPECT_EQ(watch.states("site"), (std::vector<RepoState>{RepoState::unsaved(1, 0), autoSaving, RepoState::checking(),
                                                            RepoState::upToDate()}));
    EXPECT_EQ(headOnGitHub("site"), git(work, {"rev-parse", "HEAD"}));
    EXPECT_EQ(git(onGitHub("site"), {"log", "-1", "--format=%s"}), autoSaveMessage().toStdString());
    EXPECT_EQ(git(onGitHub("site"), {"log", "-1", "--format=%an <%ae>"}), "Test Person <test@example.com>");
    EXPECT_EQ(git(work, {"status", "--porcelain"}), "");
    EXPECT_EQ(store->fields().lastAutoSave,
              "Clients › site, " + QLocale().toString(QTime(14, 11), QLocale::ShortFormat));
    EXPECT_TRUE(autoSave->autoSaveQueue().isEmpty());
    EXPECT_EQ(autoSave->autoSaveTimer(), nullptr);
}

TEST_F(AutoSave_, ASaveBegunBeforeTheOwnerOrFolderChangedIsKeptButChangesNoRowOfTheNewList) {
    // Given a save that waits for its folder while another owner or projects folder is chosen, we
    // expect the person's work committed where it was, and the new list's row and the last
    // auto-save untouched.
    const fs::path work = cloned("site", "Clients/site");
    kit::writeFile(work / "notes.txt", "notes\n");
    store->setProjects({row("Clients/site", RepoState::unsaved(1, 0))});
    FolderLocks::Guard held = QCoro::waitFor(app->folderLocks().acquire(work));
    turn({in("Clients/site")});
    after(180s);

    QCoro::Task<> saving = autoSave->runDueAutoSaves();
    ASSERT_TRUE(kit::waitUntil([&] { return store->projects().front().state == autoSaving; }));
    store->advanceGeneration();
    store->setProjects({row("Clients/site", RepoState::upToDate())});
    Watch watch(*store);
    held.release();
    QCoro::waitFor(std::move(saving));

    EXPECT_EQ(git(work, {"status", "--porcelain"}), "") << "the work is committed";
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}), autoSaveMessage().toStdString());
    EXPECT_EQ(store->projects(), (std::vector<Project>{row("Clients/site", RepoState::upToDate())}));
    EXPECT_EQ(watch.states("site"), (std::vector<RepoState>{RepoState::upToDate()}))
        << "the new list's row never changed";
    EXPECT_FALSE(store->fields().lastAutoSave.has_value());
}

TEST_F(AutoSave_, TheTickSavesByItselfAndEnds) {
    const fs::path work = cloned("site", "site");
    kit::writeFile(work / "notes.txt", "notes\n");
    store->setProjects({row("site", RepoState::unsaved(1, 0))});
    changeTimings([](Timings &timings) { timings.autoSaveTick = 10ms; }); // the real tick, sooner
    turn({in("site")});
    after(180s);
    ASSERT_NE(autoSave->autoSaveTimer(), nullptr);
    EXPECT_EQ(autoSave->autoSaveTimer()->interval(), 10);

    // Later firings find nothing due and may end the tick while the save still runs.
    EXPECT_TRUE(kit::waitUntil([&] { return store->fields().lastAutoSave && !autoSave->autoSaveTimer(); }));
    EXPECT_EQ(headOnGitHub("site"), git(work, {"rev-parse", "HEAD"}));
    EXPECT_EQ(stateOf(*store, "site"), RepoState::upToDate());
    EXPECT_TRUE(store->fields().lastAutoSave.has_value());
}

TEST_F(AutoSave_, NothingChangedMeansNoCommitAndNoChange) {
    const fs::path work = cloned("site", "site");
    store->setProjects({row("site")});
    store->set(&StoreFields::lastAutoSave, QString("Blog, 9:00"));
    const std::string before = git(work, {"rev-parse", "HEAD"});
    Watch watch(*store);

    turn({in("site")});
    after(180s);
    run();

    EXPECT_EQ(git(work, {"rev-parse", "HEAD"}), before);
    EXPECT_EQ(headOnGitHub("site"), before);
    EXPECT_EQ(watch.states("site"), std::vector<RepoState>{RepoState::upToDate()});
    EXPECT_EQ(store->fields().lastAutoSave, "Blog, 9:00");
    EXPECT_TRUE(autoSave->autoSaveQueue().isEmpty());
    EXPECT_EQ(autoSave->autoSaveTimer(), nullptr);
}

TEST_F(AutoSave_, APushGitHubRefusesEndsInGitsSentence) {
    // Given GitHub refusing every push (a protected branch, say), we expect the row to end
    // failed with git's line, the work committed here, and no last auto-save.
    const fs::path work = cloned("site", "site");
    kit::writeFile(onGitHub("site") / "hooks" / "pre-receive", "#!/bin/sh\necho 'protected branch' >&2\nexit 1\n");
    fs::permissions(onGitHub("site") / "hooks" / "pre-receive", fs::perms::owner_all, fs::perm_options::add);
    const std::string before = headOnGitHub("site");
    kit::writeFile(work / "notes.txt", "notes\n");
    store->setProjects({row("site", RepoState::unsaved(1, 0))});
    Watch watch(*store);

    turn({in("site")});
    after(180s);
    run();

    const std::vector<RepoState> states = watch.states("site");
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[1], autoSaving);
    EXPECT_EQ(states[2], RepoState::checking());
    ASSERT_TRUE(states[3].is<RepoState::Failed>());
    const QString sentence = states[3].as<RepoState::Failed>()->text;
    EXPECT_TRUE(sentence.startsWith("error: failed to push some refs")) << sentence.toStdString();
    EXPECT_EQ(headOnGitHub("site"), before);
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}), autoSaveMessage().toStdString());
    EXPECT_EQ(store->fields().lastAutoSave, std::nullopt);
    EXPECT_TRUE(autoSave->autoSaveQueue().isEmpty()) << "the next turn queues it anew";
}

TEST_F(AutoSave_, NewerChangesOnGitHubLeaveTheFetchedStateNotAFailure) {
    const fs::path work = cloned("site", "site");
    commitOnGitHub("acme", "site");
    const std::string theirs = headOnGitHub("site");
    kit::writeFile(work / "notes.txt", "notes\n");
    store->setProjects({row("site", RepoState::unsaved(1, 0))});

    turn({in("site")});
    after(180s);
    run();

    EXPECT_EQ(stateOf(*store, "site"), RepoState::both(1, 0, 1));
    EXPECT_EQ(headOnGitHub("site"), theirs) << "never pulled, never forced";
    EXPECT_FALSE(fs::exists(work / "remote.txt"));
    EXPECT_EQ(git(work, {"log", "-1", "--format=%s"}), autoSaveMessage().toStdString());
    EXPECT_TRUE(store->fields().lastAutoSave.has_value());
}

/// Work that waits for a person, left in the clone `work`; the sentence its row shows.
struct WaitingCase {
    const char *name;
    std::function<void(const fs::path &work)> leave;
    QString sentence;
    friend void PrintTo(const WaitingCase &c, std::ostream *os) { *os << c.name; }
};

class AutoSaveWaiting : public AutoSave_, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(AutoSaveWaiting, IsSkippedUntilTheNextTurn) {
    // Given work that waits for a person and a change, we expect no commit here or on GitHub,
    // the row showing what waits for the person, the last auto-save unchanged, and no retry
    // until Claude Code works there again.
    const fs::path work = cloned("site", "site");
    GetParam().leave(work);
    kit::writeFile(work / "new.txt", "a change\n");
    const std::string here = git(work, {"rev-parse", "HEAD"});
    const std::string there = headOnGitHub("site");
    store->setProjects({row("site", RepoState::unsaved(1, 1))});
    store->set(&StoreFields::lastAutoSave, QString("Blog, 9:00"));

    turn({in("site")});
    after(180s);
    run();

    EXPECT_EQ(git(work, {"rev-parse", "HEAD"}), here);
    EXPECT_EQ(headOnGitHub("site"), there);
    EXPECT_EQ(stateOf(*store, "site"), RepoState::attention(GetParam().sentence));
    EXPECT_EQ(store->fields().lastAutoSave, "Blog, 9:00");
    EXPECT_TRUE(autoSave->autoSaveQueue().isEmpty());
    EXPECT_EQ(autoSave->autoSaveTimer(), nullptr);

    turn({in("site")});
    EXPECT_EQ(autoSave->autoSaveQueue().keys(), QStringList{"site"}) << "the next turn queues it again";
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoSaveWaiting,
                         ::testing::Values(
                             // A `stash pop` that stopped on a conflict leaves no marker, only an unmerged file.
                             WaitingCase{"HalfDoneWork",
                                         [](const fs::path &work) {
                                             kit::writeFile(work / "README.md", "stashed\n");
                                             git(work, {"stash", "-q"});
                                             kit::writeFile(work / "README.md", "committed\n");
                                             git(work, {"commit", "-qam", "readme"});
                                             EXPECT_FALSE(kit::runNow("/usr/bin/git", {"stash", "pop"}, work).ok());
                                         },
                                         "A merge was left half-done. Open this project in Claude to finish it."},
                             // A commit there would be gone from the folder once the branch is checked out again.
                             WaitingCase{"ADetachedHead",
                                         [](const fs::path &work) {
                                             kit::writeFile(work / "README.md", "committed\n");
                                             git(work, {"commit", "-qam", "readme"});
                                             git(work, {"checkout", "-q", "--detach"});
                                         },
                                         "Not on a branch. Open this project in Claude to sort it out."}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AutoSave_, ABranchWithoutUpstreamIsPushedWithItThenPlainly) {
    const fs::path work = cloned("site", "site");
    git(work, {"checkout", "-q", "-b", "feature"});
    kit::writeFile(work / "feature.txt", "f\n");
    store->setProjects({row("site", RepoState::noUpstream(1))});

    turn({in("site")});
    after(180s);
    run();
    EXPECT_EQ(stateOf(*store, "site"), RepoState::upToDate());
    EXPECT_EQ(headOnGitHub("site", "feature"), git(work, {"rev-parse", "HEAD"}));
    EXPECT_EQ(git(work, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"}), "origin/feature");

    kit::writeFile(work / "more.txt", "more\n");
    turn({in("site")});
    after(180s);
    run();
    EXPECT_EQ(stateOf(*store, "site"), RepoState::upToDate());
    EXPECT_EQ(headOnGitHub("site", "feature"), git(work, {"rev-parse", "HEAD"}));
}

TEST_F(AutoSave_, AProjectAnActionOwnsIsSavedOnALaterTick) {
    const fs::path work = cloned("site", "site");
    kit::writeFile(work / "notes.txt", "notes\n");
    store->setProjects({row("site", RepoState::working("Saving to GitHub…"))});
    const std::string before = headOnGitHub("site");

    turn({in("site")});
    after(180s);
    run();
    EXPECT_EQ(headOnGitHub("site"), before);
    EXPECT_EQ(stateOf(*store, "site"), RepoState::working("Saving to GitHub…")) << "left to its action";
    EXPECT_EQ(autoSave->autoSaveQueue().keys(), QStringList{"site"});
    EXPECT_NE(autoSave->autoSaveTimer(), nullptr);

    store->setState(RepoState::unsaved(1, 0), "site"); // the action ended
    after(180s);
    run();
    EXPECT_EQ(headOnGitHub("site"), git(work, {"rev-parse", "HEAD"}));
    EXPECT_EQ(stateOf(*store, "site"), RepoState::upToDate());
    EXPECT_EQ(autoSave->autoSaveTimer(), nullptr);
}

TEST_F(AutoSave_, TurningAutoSaveOffDropsWhatIsQueued) {
    const fs::path work = cloned("site", "site");
    kit::writeFile(work / "notes.txt", "notes\n");
    store->setProjects({row("site", RepoState::unsaved(1, 0))});
    const std::string before = git(work, {"rev-parse", "HEAD"});
    turn({in("site")});

    store->setAutoSave(false);
    after(180s);
    run();

    EXPECT_EQ(git(work, {"rev-parse", "HEAD"}), before);
    EXPECT_EQ(stateOf(*store, "site"), RepoState::unsaved(1, 0));
    EXPECT_TRUE(autoSave->autoSaveQueue().isEmpty());
    EXPECT_EQ(autoSave->autoSaveTimer(), nullptr);
}

TEST_F(AutoSave_, ATurnPostedByTheHookReachesTheQueueThroughTheSocket) {
    // Given the app listening as start-up sets it to, we expect a message sent the way the hook
    // sends it to note the project of its folder.
    cloned("site", "Clients/site");
    store->setProjects({row("Clients/site")});
    app->autoSave().listenForClaude();
    app->autoSave().listenForClaude(); // once is enough; a second call changes nothing

    ASSERT_TRUE(
        ClaudeTurn::post({(documents / "Clients/site/src").string(), "relative"}, ClaudeTurn::socketPath(), 2s));

    EXPECT_TRUE(kit::waitUntil([&] { return !autoSave->autoSaveQueue().isEmpty(); }));
    EXPECT_EQ(autoSave->autoSaveQueue().keys(), QStringList{"site"});
    EXPECT_NE(autoSave->autoSaveTimer(), nullptr);
}

TEST_F(AutoSave_, SomethingElseWhereTheAppListensIsSaidUntilItIsGone) {
    // Given a file of someone else's where the app listens for Claude Code's turns, we expect
    // the file left alone and a sentence for the notice while auto-save is on; once the file is
    // gone, the next try listens and turns arrive.
    cloned("site", "site");
    store->setProjects({row("site")});
    fs::create_directory(ClaudeTurn::folder());
    fs::permissions(ClaudeTurn::folder(), fs::perms::owner_all, fs::perm_options::replace);
    kit::writeFile(ClaudeTurn::socketPath(), "not ours\n");
    EXPECT_EQ(app->autoSave().hearClaude(), std::nullopt) << "not listening yet: nothing to say";

    app->autoSave().listenForClaude();

    const QString said =
        "Auto-save can't hear Claude Code: something else is at " +
        QString::fromStdString(ClaudeTurn::socketPath().string()) +
        ", where Foldwright listens for it. Remove it, and Foldwright listens again at its next check.";
    EXPECT_EQ(app->autoSave().hearClaude(), said);
    EXPECT_EQ(kit::readFile(ClaudeTurn::socketPath()), "not ours\n");
    store->setAutoSave(false);
    EXPECT_EQ(app->autoSave().hearClaude(), std::nullopt) << "auto-save off: nothing to hear";
    store->setAutoSave(true);
    EXPECT_EQ(app->autoSave().hearClaude(), said);

    fs::remove(ClaudeTurn::socketPath());
    EXPECT_EQ(app->autoSave().hearClaude(), std::nullopt);
    ASSERT_TRUE(ClaudeTurn::post({in("site").toStdString()}, ClaudeTurn::socketPath(), 2s));
    EXPECT_TRUE(kit::waitUntil([&] { return !autoSave->autoSaveQueue().isEmpty(); }));
}
