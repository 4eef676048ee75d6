#include "kit/temp_home.h"
#include "kit/wait.h"
#include "platform/app_instance.h"
#include "platform/claude_turn.h"

#include <QCoroFuture>
#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class OneCopy : public kit::TempHome {
protected:
    fs::path folder() const { return ClaudeTurn::folder(); }

    /// A start of the app on a thread of its own, as a second process would make it, while this
    /// thread serves the first copy's requests.
    std::unique_ptr<AppInstance> startAnother(std::chrono::milliseconds patience) const {
        QThread *here = QThread::currentThread();
        QFuture<AppInstance *> start = QtConcurrent::run([folder = folder(), patience, here] {
            std::unique_ptr<AppInstance> instance = AppInstance::claimOrShow(folder, patience);
            if (instance) instance->moveToThread(here);
            return instance.release();
        });
        (void)kit::waitUntil([&] { return start.isFinished(); });
        return std::unique_ptr<AppInstance>(start.result());
    }
};

TEST_F(OneCopy, OnlyOneHoldsTheLockUntilItEnds) {
    std::unique_ptr<AppInstance> first = AppInstance::claim(folder());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->holdsLock());
    EXPECT_FALSE(AppInstance::claim(folder()));
    first.reset();
    EXPECT_TRUE(AppInstance::claim(folder()));
}

TEST_F(OneCopy, ASecondStartAsksTheFirstToShowItsWindowAndEnds) {
    std::unique_ptr<AppInstance> first = AppInstance::claim(folder());
    ASSERT_TRUE(first && first->listen());
    QSignalSpy shown(first.get(), &AppInstance::showRequested);
    QSignalSpy quit(first.get(), &AppInstance::quitRequested);

    EXPECT_FALSE(startAnother(5s)) << "the second start does not run";
    ASSERT_TRUE(kit::waitUntil([&] { return shown.count() == 1; }));
    EXPECT_EQ(quit.count(), 0);

    ASSERT_TRUE(AppInstance::ask(AppInstance::Request::Quit, folder(), 5s));
    ASSERT_TRUE(kit::waitUntil([&] { return quit.count() == 1; }));
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(OneCopy, AStartTakesOverFromACopyThatEnded) {
    // Given what a killed copy leaves (its lock file, and something in the socket's place), we
    // expect the next start to run and to hear requests.
    kit::writeFile(AppInstance::lockPath(folder()), "");
    kit::writeFile(AppInstance::socketPath(folder()), "not a socket");
    fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::replace);
    std::unique_ptr<AppInstance> next = startAnother(5s);
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->listen());
    QSignalSpy shown(next.get(), &AppInstance::showRequested);
    ASSERT_TRUE(AppInstance::ask(AppInstance::Request::Show, folder(), 5s));
    EXPECT_TRUE(kit::waitUntil([&] { return shown.count() == 1; }));
}

TEST_F(OneCopy, NoOneElseCanHoldTheLockForUs) {
    // A runtime folder others may write to proves nothing: the app runs, unguarded.
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms::all, fs::perm_options::replace);
    std::unique_ptr<AppInstance> first = AppInstance::claim(folder());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->holdsLock());
    EXPECT_FALSE(first->listen());
    EXPECT_FALSE(fs::exists(AppInstance::lockPath(folder())));
}

} // namespace
