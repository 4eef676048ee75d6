// The status checks' scheduling, with a status provider that answers only when the test says.

#include "claude/claude_config.h"
#include "kit/temp_home.h"
#include "store/list_choices.h"
#include "store/refresh_cycle.h"
#include "store/store.h"
#include "store_kit.h"
#include "tools/github_owner.h"

#include <QCoreApplication>

#include <coroutine>
#include <map>

namespace fs = std::filesystem;

namespace {

/// Status checks that wait until the test answers them.
struct Answers {
    // status stays empty until the test answers; waiter is the coroutine suspended on this entry.
    struct Pending {
        std::optional<LocalStatus> status;
        std::coroutine_handle<> waiter;
    };
    // Keyed by folder, so checks of the same folder would share one entry.
    std::map<fs::path, Pending> pending;
    /// The folders in the order their checks began, with their fetch flag.
    std::vector<std::pair<fs::path, bool>> started;

    // Counts checks that have started but are not answered; for example, seven started with p4
    // answered gives 6.
    int running() const {
        int n = 0;
        for (const auto &[folder, p] : pending)
            if (!p.status) ++n;
        return n;
    }
    // at() throws for a folder whose check never began. std::exchange clears the waiter before
    // resuming, so it is resumed only once. An answer given before the await is picked up by
    // await_ready.
    void answer(const fs::path &folder, LocalStatus status) {
        Pending &p = pending.at(folder);
        p.status = std::move(status);
        if (p.waiter) std::exchange(p.waiter, nullptr).resume();
    }
};

// Completes at once if the answer is already in; otherwise it stores the handle for answer to
// resume.
struct Wait {
    Answers::Pending *pending;
    bool await_ready() const noexcept { return pending->status.has_value(); }
    void await_suspend(std::coroutine_handle<> me) noexcept { pending->waiter = me; }
    LocalStatus await_resume() const { return *pending->status; }
};

QCoro::Task<LocalStatus> scripted(Answers *answers, fs::path folder, bool fetch) {
    // Recorded before suspending, so started keeps the order in which checks began, not the order
    // they were answered.
    answers->started.emplace_back(folder, fetch);
    Answers::Pending &pending = answers->pending[folder];
    const LocalStatus status = co_await Wait{&pending};
    co_return status;
}

/// Git that answers status checks when the test says, and is always installed.
class ScriptedProbes final : public GitProbes {
public:
    explicit ScriptedProbes(Answers *answers) : answers_(answers) {}
    // The third argument is ignored; every check goes through scripted.
    QCoro::Task<LocalStatus> status(fs::path folder, bool fetch, std::optional<QString>) override {
        return scripted(answers_, std::move(folder), fetch);
    }
    // Always reports git as present, so checks are never held back for a missing tool.
    QCoro::Task<Tools::GitCheck> checkGit() override { co_return Tools::GitCheck{true, ToolVersion{2, 39, 0}}; }

private:
    Answers *answers_;
};

// Runs queued events several times so that resumed checks and the starts they trigger can happen
// before the next assertion.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class StatusChecks : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        GitHub::setOwner(QString("acme"));
        fs::create_directories(docs());
    }

    // Rows made by local() resolve under this folder, so each check's folder is docs()/key.
    fs::path docs() const { return home() / "Documents"; }

    static Project local(const QString &key, RepoState state = RepoState::checking()) {
        Project p;
        p.key = key;
        p.repoName = key;
        p.url = "https://github.com/acme/" + key;
        p.relativePath = key;
        p.isLocal = true;
        p.state = std::move(state);
        return p;
    }

    const Project &find(const QString &key) {
        for (const Project &p : store.projects())
            if (p.key == key) return p;
        ADD_FAILURE() << "no row " << key.toStdString();
        static const Project none;
        return none;
    }

    // Declaration order matters: C++ initializes members in that order, and probes needs answers
    // while wired needs probes.
    Answers answers;
    ScriptedProbes probes{&answers};
    storekit::Wired wired{probes};
    Store &store = wired.store;
    FolderLocks &locks = wired.locks;
    RefreshCycle &cycle = wired.cycle;
    ListChoices &choices = wired.choices;
};

const LocalStatus fresh{RepoState::upToDate(), QString("main"), false};

TEST_F(StatusChecks, SixRunAtOnceAndTheSeventhStartsWhenOneHasFinished) {
    // Given nine local projects, we expect six checks at once, in candidate order, and each
    // result applied as soon as it arrives, in the order they finish.
    std::vector<Project> list;
    for (int i = 1; i <= 9; ++i)
        list.push_back(local(QString("p%1").arg(i)));
    store.setProjects(list);

    QCoro::Task<> pass = cycle.checkStatuses(store.scope(), true);
    settle();
    ASSERT_EQ(answers.started.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(answers.started[i].first, docs() / QString("p%1").arg(i + 1).toStdString());
        EXPECT_TRUE(answers.started[i].second) << "the fetch flag is passed on";
    }

    // Answering p4 frees one of six slots: p7 starts and six run again.
    answers.answer(docs() / "p4", LocalStatus{RepoState::behind(3), QString("dev"), false});
    settle();
    EXPECT_EQ(find("p4").state, RepoState::behind(3));
    EXPECT_EQ(find("p4").branch, "dev");
    EXPECT_EQ(find("p1").state, RepoState::checking()) << "nothing else is applied yet";
    ASSERT_EQ(answers.started.size(), 7u);
    EXPECT_EQ(answers.started[6].first, docs() / "p7");
    EXPECT_EQ(answers.running(), 6);

    answers.answer(docs() / "p2", LocalStatus{RepoState::unsaved(1, 0), QString("main"), false});
    settle();
    EXPECT_EQ(find("p2").state, RepoState::unsaved(1, 0));
    EXPECT_EQ(find("p3").state, RepoState::checking());
    ASSERT_EQ(answers.started.size(), 8u);
    EXPECT_EQ(answers.started[7].first, docs() / "p8");

    // Everything except p9 is answered; the pass stays open until p9 is answered.
    for (const char *name : {"p7", "p1", "p3", "p5", "p6", "p8"})
        answers.answer(docs() / name, fresh);
    settle();
    ASSERT_EQ(answers.started.size(), 9u);
    EXPECT_FALSE(pass.isReady()) << "the pass ends with its last check";
    answers.answer(docs() / "p9", fresh);
    QCoro::waitFor(pass);
    EXPECT_EQ(find("p9").state, RepoState::upToDate());
    EXPECT_EQ(answers.running(), 0);
}

TEST_F(StatusChecks, CandidatesComeInTheOrderOfLocalAndSkipRowsThatAreWorkingOrNotHere) {
    ClaudeSettingsRow settings;
    settings.clone = ClaudeConfig::shared().repoDir();
    settings.state = RepoState::upToDate();
    store.setClaudeSettings(settings);
    Project away = local("away", RepoState::notOnMac());
    away.isLocal = false;
    store.setProjects({local("calm", RepoState::upToDate()), local("busy", RepoState::working("Pulling…")),
                       local("gone", RepoState::notOnMac()), away, local("late", RepoState::behind(1))});

    QCoro::Task<> pass = cycle.checkStatuses(store.scope(), false);
    settle();
    // Three candidates: the settings clone, late and calm; busy (working), gone (notOnMac) and
    // away (not local) are skipped.
    ASSERT_EQ(answers.started.size(), 3u);
    EXPECT_EQ(answers.started[0].first, home() / ".foldwright-claude");
    // late is behind, so it needs an action and goes before calm, which is upToDate.
    EXPECT_EQ(answers.started[1].first, docs() / "late") << "projects that need an action go first";
    EXPECT_EQ(answers.started[2].first, docs() / "calm");
    EXPECT_FALSE(answers.started[0].second);
    for (const auto &[folder, fetch] : answers.started)
        answers.answer(folder, fresh);
    QCoro::waitFor(pass);
    EXPECT_EQ(find("busy").state, RepoState::working("Pulling…"));
    EXPECT_EQ(find("gone").state, RepoState::notOnMac());
}

TEST_F(StatusChecks, ARowTakenByAnActionMidCheckKeepsItsStateAndAVanishedKeyIsIgnored) {
    store.setProjects({local("a"), local("b"), local("c")});
    QCoro::Task<> pass = cycle.checkStatuses(store.scope(), false);
    settle();
    ASSERT_EQ(answers.running(), 3);

    // An action takes row a while its check is out; the result on the next line is dropped, so the
    // state stays working and the branch is never set.
    store.setState(RepoState::working("Saving to GitHub…"), "a");
    answers.answer(docs() / "a", LocalStatus{RepoState::unsaved(2, 0), QString("main"), false});
    settle();
    EXPECT_EQ(find("a").state, RepoState::working("Saving to GitHub…"));
    EXPECT_EQ(find("a").branch, std::nullopt);

    // b is removed before its answer arrives; the answer for b is ignored and only c's result is
    // applied.
    store.setProjects({local("c")});
    answers.answer(docs() / "b", fresh);
    answers.answer(docs() / "c", LocalStatus{RepoState::behind(1), QString("main"), false});
    QCoro::waitFor(pass);
    ASSERT_EQ(store.projects().size(), 1u);
    EXPECT_EQ(find("c").state, RepoState::behind(1));
}

TEST_F(StatusChecks, ACheckWaitsWhileAnActionHoldsTheFolder) {
    store.setProjects({local("a")});
    // Holding a's lock keeps the check from starting until release.
    FolderLocks::Guard action = QCoro::waitFor(locks.acquire(docs() / "a"));
    QCoro::Task<> pass = cycle.checkStatuses(store.scope(), false);
    settle();
    EXPECT_TRUE(answers.started.empty()) << "no git in a folder an action works in";
    action.release();
    settle();
    ASSERT_EQ(answers.started.size(), 1u);
    EXPECT_TRUE(locks.busy(docs() / "a")) << "the check holds the folder while it runs";
    answers.answer(docs() / "a", fresh);
    QCoro::waitFor(pass);
    EXPECT_FALSE(locks.busy(docs() / "a"));
}

TEST_F(StatusChecks, ResultsForAFormerProjectsFolderAreDropped) {
    // Given checks under way when the person picks another projects folder, we expect none of
    // their results in the new list and no further check started.
    std::vector<Project> list;
    for (int i = 1; i <= 8; ++i)
        list.push_back(local(QString("p%1").arg(i)));
    store.setProjects(list);
    QCoro::Task<> pass = cycle.checkStatuses(store.scope(), false);
    settle();
    ASSERT_EQ(answers.started.size(), 6u);

    fs::create_directories(home() / "Code");
    // Uses the demo flag to keep the refresh that choosing a folder asks for out of this test.
    store.set(&StoreFields::demo, true); // keeps the refresh the choice asks for out of this test
    choices.useProjectsFolder(home() / "Code");
    EXPECT_TRUE(store.projects().empty());
    store.setProjects({local("p1")}); // a project of the same name in the new folder

    for (int i = 1; i <= 6; ++i)
        answers.answer(docs() / QString("p%1").arg(i).toStdString(), LocalStatus{RepoState::behind(9), {}, false});
    QCoro::waitFor(pass);
    EXPECT_EQ(find("p1").state, RepoState::checking());
    EXPECT_EQ(answers.started.size(), 6u) << "the former folder's remaining projects are not checked";
}

TEST_F(StatusChecks, NoCandidatesEndsAtOnce) {
    // With no rows there are no candidates, so the task is ready without any event processing.
    QCoro::Task<> pass = cycle.checkStatuses(store.scope(), true);
    EXPECT_TRUE(pass.isReady());
}

} // namespace
