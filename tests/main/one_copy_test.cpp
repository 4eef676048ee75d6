// The built program started as the tray app while a copy of it already runs in the same session.

#include "kit/temp_home.h"
#include "kit/wait.h"
#include "platform/app_instance.h"
#include "platform/claude_turn.h"
#include "tools/shell.h"

#include <QCoroTask>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace fs = std::filesystem;

namespace {

class OneCopyRunning : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        first = QtConcurrent::run([home = home()] {
            return Shell::runBlocking(FOLDWRIGHT_EXE, {}, home, Shell::environment(), std::nullopt, 600);
        });
        ASSERT_TRUE(kit::waitUntil([&] { return fs::exists(AppInstance::socketPath(ClaudeTurn::folder())); }));
    }
    void TearDown() override {
        if (first.isStarted()) {
            AppInstance::ask(AppInstance::Request::Quit, ClaudeTurn::folder(), std::chrono::seconds(5));
            EXPECT_TRUE(kit::waitUntil([&] { return first.isFinished(); }));
        }
        TempHome::TearDown();
    }
    ShellResult start(const QStringList &args) const {
        return QCoro::waitFor(Shell::run(FOLDWRIGHT_EXE, args, home(), Shell::environment(), std::nullopt, 60));
    }

    QFuture<ShellResult> first;
};

TEST_F(OneCopyRunning, ASecondStartLeavesItToTheFirst) {
    // Given the app running, we expect a second start to hand over to it and end with 0 at once,
    // the first still running.
    const ShellResult second = start({});
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_FALSE(first.isFinished());
}

TEST_F(OneCopyRunning, TheCommandLineModesRunBesideIt) {
    const QString picture = QString::fromStdString((root() / "shot.png").string());
    const std::vector<QStringList> modes{
        {"--status", "--no-fetch"},
        {"--menubar-icon", picture},
        {"--snapshot", picture, "--demo"},
        {"--autosave-hook"},
    };
    for (const QStringList &mode : modes) {
        const ShellResult result = start(mode);
        EXPECT_EQ(result.status, 0) << mode.join(' ').toStdString() << ": " << result.err.toStdString();
    }
    EXPECT_TRUE(fs::is_regular_file(root() / "shot.png"));
    EXPECT_FALSE(first.isFinished());
}

} // namespace
