// The main thread stays live through a whole refresh of 200 projects: git and gh run on worker
// threads, and what comes back is applied a little at a time, so the window never freezes.

#include "kit/git_fixture.h"
#include "kit/stall_watch.h"
#include "kit/wait.h"
#include "store/refresh_cycle.h"
#include "store/store.h"
#include "store_kit.h"
#include "tools/github_manifest.h"
#include "tools/github_owner.h"

#include <QCoroTask>

#include <QTimer>

#include <ctime>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int projectCount = 200;

using kit::longestStall;

std::string nameOf(int i) {
    const std::string digits = std::to_string(i);
    return "p" + std::string(3 - digits.size(), '0') + digits;
}

class LiveRefresh : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        github = fakeGitHub();
        installFakeGh();
        github.signIn("alice");
        GitHub::setOwner(QString("acme"));
        GitHub::forgetManifestRepo();
        fromTemplate("two-hundred-projects", [this] { makeProjects(); });
    }

    /// One repository made with git, then copied: a copied bare repository and a copied clone
    /// (with its address changed) are what git would have made, at a fraction of the cost.
    void makeProjects() {
        const fs::path first = makeProject("acme", nameOf(0), home() / "Documents" / nameOf(0));
        const std::string config = kit::readFile(first / ".git" / "config");
        const std::string address = "https://github.com/acme/" + nameOf(0);
        ASSERT_NE(config.find(address), std::string::npos) << config;
        for (int i = 1; i < projectCount; ++i) {
            const std::string name = nameOf(i);
            fs::copy(github.repoPath("acme", nameOf(0)), github.repoPath("acme", name), fs::copy_options::recursive);
            const fs::path clone = home() / "Documents" / name;
            fs::copy(first, clone, fs::copy_options::recursive);
            std::string own = config;
            own.replace(own.find(address), address.size(), "https://github.com/acme/" + name);
            kit::writeFile(clone / ".git" / "config", own);
        }
    }

    kit::FakeGitHub github{{}, {}};
};

// Given 200 projects on GitHub and on this computer, we expect a refresh to find every one up to
// date without the main thread ever holding its event loop up for longer than a moment. Without
// fetching, the 200 answers come back close together: the hardest case for the main thread, which
// applies each one. How a stall is told apart from a busy machine: kit/stall_watch.h.
TEST_F(LiveRefresh, TheMainThreadNeverStallsWhileTwoHundredProjectsAreChecked) {
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    kit::StallWatch watch;
    QCoro::waitFor(cycle.refresh(false));
    RecordProperty("longestStallMs", static_cast<int>(watch.longest().count()));

    int upToDate = 0;
    for (const Project &p : store.projects())
        if (p.isLocal && p.state == RepoState::upToDate()) ++upToDate;
    EXPECT_EQ(upToDate, projectCount);
    EXPECT_GT(watch.ticks(), 0);
    EXPECT_LT(watch.longest(), longestStall) << watch.describe();
}

// The watch itself: a stall it cannot see proves nothing. Given a task on the main thread that
// keeps it busy for 200 ms of its own processor time, we expect the watch to report a stall of at
// least the 50 ms the refresh must stay under; given an idle loop, none. Processor time, not wall
// time, so that a loaded machine cannot shorten the work.
TEST(StallWatch_, SeesWorkThatHoldsTheLoopAndNotAnIdleOne) {
    const auto cpu = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    {
        kit::StallWatch idle;
        ASSERT_TRUE(kit::waitUntil([&] { return idle.ticks() >= 20; }));
        EXPECT_LT(idle.longest(), longestStall) << idle.describe();
    }
    kit::StallWatch watch;
    std::optional<int> ticksBefore; // the ticks counted before the work ended
    QTimer::singleShot(0, [&] {
        const auto until = cpu() + 200ms;
        while (cpu() < until) {
        }
        ticksBefore = watch.ticks();
    });
    ASSERT_TRUE(kit::waitUntil([&] { return ticksBefore && watch.ticks() > *ticksBefore; }));
    EXPECT_GE(watch.longest(), 50ms) << watch.describe();
}

} // namespace
