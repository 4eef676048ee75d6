/*
 * Runs the app in its autosave hook mode and checks what it posts to a ClaudeTurnListener over a
 * Unix socket. The hook gathers the CLAUDE_PROJECT_DIR folder and the "cwd" of the JSON on its
 * standard input, falling back to its working folder, and sends them without repeats. The listener
 * emits turnFinished with that list, which a QSignalSpy catches. Every run must end with status
 * zero and print nothing, even with no listener, a terminal or never-ending input, or a listener
 * for another user. AutoSaveHook::folders is also called directly on pipes.
 */
#include "claude/auto_save_hook.h"
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "platform/claude_turn_listener.h"
#include "tools/shell.h"

#include <QCoroTask>
#include <QSignalSpy>

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the spawned hook sees the test's environment, including values set with
// setEnv.
extern char **environ;

namespace fs = std::filesystem;

namespace {

/// Generous: only a hang goes past it.
constexpr int hangMs = static_cast<int>(kit::hang.count());

// Order-free comparison; since repeats collapse here, the list sizes are compared separately.
QSet<QString> setOf(const QStringList &list) { return QSet<QString>(list.begin(), list.end()); }

class AutoSaveHook_ : public kit::TempHome {
protected:
    void SetUp() override {
        kit::TempHome::SetUp();
        // Unset so cases that give no project folder truly run without one.
        setEnv("CLAUDE_PROJECT_DIR", std::nullopt);
        fs::create_directories(work());
    }
    /// The hook's working folder.
    fs::path work() const { return root() / "work dir"; }
    QString workText() const { return QString::fromStdString(work().string()); }

    // Runs the app in its working folder with the given input and environment, stopping after
    // hangMs converted to seconds.
    ShellResult runHook(const std::optional<QString> &input, const Shell::Environment &env = {}) {
        const QStringList args{"--autosave-hook"};
        return QCoro::waitFor(Shell::run(FOLDWRIGHT_EXECUTABLE, args, work(), env, input, hangMs / 1000.0));
    }
    /// The folders of the one message the listener got.
    QStringList received(QSignalSpy &spy) {
        // Waits only when nothing has arrived yet; with no message it returns an empty list, so
        // the count check fails instead of the test crashing.
        if (spy.isEmpty()) spy.wait(hangMs);
        EXPECT_EQ(spy.count(), 1);
        return spy.isEmpty() ? QStringList() : spy.takeFirst().at(0).toStringList();
    }
};

struct HookCase {
    const char *name;
    /// CLAUDE_PROJECT_DIR; none: unset.
    std::optional<QString> projectDir;
    QString input;
    /// "<work>" stands for the hook's working folder.
    QStringList expected;
};

class AutoSaveHookTable : public AutoSaveHook_, public ::testing::WithParamInterface<HookCase> {};

TEST_P(AutoSaveHookTable, PostsTheTurnsFoldersToTheApp) {
    ClaudeTurnListener listener;
    ASSERT_TRUE(listener.listen());
    QSignalSpy spy(&listener, &ClaudeTurnListener::turnFinished);
    Shell::Environment env;
    // An empty string is still set, which differs from leaving the variable unset.
    if (GetParam().projectDir) env.insert("CLAUDE_PROJECT_DIR", *GetParam().projectDir);

    const ShellResult ran = runHook(GetParam().input, env);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "");
    QStringList expected = GetParam().expected;
    expected.replaceInStrings("<work>", workText());
    const QStringList dirs = received(spy);
    // The size check catches repeats that the set comparison would hide, as in
    // "sameFolderTwiceIsOne", where "/p/site" is both the project folder and cwd yet must come
    // once.
    EXPECT_EQ(dirs.size(), expected.size()) << dirs.join(", ").toStdString();
    EXPECT_EQ(setOf(dirs), setOf(expected));
}

// When cwd cannot be read (not JSON, cwd not text, a top-level list, no input) and the project
// folder is unset or empty, the working folder is sent instead; an empty cwd is still sent as "".
INSTANTIATE_TEST_SUITE_P(
    Inputs, AutoSaveHookTable,
    ::testing::Values(
        HookCase{"sameFolderTwiceIsOne", "/p/site", R"({"cwd": "/p/site", "session_id": "x"})", {"/p/site"}},
        HookCase{"projectAndTurnFolder", "/p/site", R"({"cwd": "/p/site/sub"})", {"/p/site", "/p/site/sub"}},
        HookCase{"turnFolderOnly", std::nullopt, R"({"cwd": "/p/ünï cøde/\"q\""})", {"/p/ünï cøde/\"q\""}},
        HookCase{"projectFolderOnly", "/p/site", "not json", {"/p/site"}},
        HookCase{"emptyProjectDirAndNoJsonGivesTheWorkingFolder", "", "not json", {"<work>"}},
        HookCase{"cwdNotTextGivesTheWorkingFolder", std::nullopt, R"({"cwd": 7})", {"<work>"}},
        HookCase{"aListGivesTheWorkingFolder", std::nullopt, R"([{"cwd": "/p"}])", {"<work>"}},
        HookCase{"noInputGivesTheWorkingFolder", std::nullopt, "", {"<work>"}},
        HookCase{"anEmptyCwdIsStillAFolderText", std::nullopt, R"({"cwd": ""})", {""}}),
    [](const auto &info) { return info.param.name; });

/// Leaves a socket file at `path` that nobody listens on, as an app that crashed does.
void leaveStaleSocket(const fs::path &path) {
    // Binding creates the socket file and closing it leaves that file behind with no listener.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and one byte kept back, so the path stays zero-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

TEST_F(AutoSaveHook_, WithNobodyListeningItEndsAtOnceWithZero) {
    // First without the socket's folder, then with a socket file nobody listens on.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            fs::create_directory(ClaudeTurn::folder());
            // Replace sets exactly owner read, write and search on the socket folder.
            fs::permissions(ClaudeTurn::folder(), fs::perms::owner_all, fs::perm_options::replace);
            leaveStaleSocket(ClaudeTurn::socketPath());
        }
        const ShellResult ran = runHook(R"({"cwd": "/p/site"})", {{"CLAUDE_PROJECT_DIR", "/p/site"}});
        EXPECT_EQ(ran.status, 0) << "round " << round;
        EXPECT_EQ(ran.out + ran.err, "");
        if (round == 0) {
            EXPECT_FALSE(fs::exists(ClaudeTurn::folder())) << "the hook makes no folder";
        }
    }
}

/// Starts the hook with `input` as its standard input; answers its process id.
pid_t spawnHook(int input, const fs::path &cwd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The given descriptor becomes the child's standard input, and the child starts in cwd.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    char program[] = FOLDWRIGHT_EXECUTABLE;
    char option[] = "--autosave-hook";
    char *argv[] = {program, option, nullptr};
    pid_t pid = -1;
    // A failed spawn answers -1, which the callers' ASSERT_GT catches.
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Answers -1 when waiting fails or the child did not exit normally, such as when a signal ended
// it.
int exitStatus(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(AutoSaveHook_, ATerminalOnStandardInputIsNotRead) {
    // Given a terminal that never sends a byte, we expect the working folder at once.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ClaudeTurnListener listener;
    ASSERT_TRUE(listener.listen());
    QSignalSpy spy(&listener, &ClaudeTurnListener::turnFinished);

    const pid_t pid = spawnHook(terminal, work());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(received(spy), QStringList{workText()});
    EXPECT_EQ(exitStatus(pid), 0);
    ::close(terminal);
    ::close(master);
}

TEST_F(AutoSaveHook_, InputThatNeverEndsIsNotWaitedForLong) {
    // Given a writer that keeps the hook's input open, we expect the hook to post what the
    // environment says and end on its own.
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    // Seven bytes of an unfinished JSON object, with the write end kept open so no end of input
    // ever comes.
    ASSERT_EQ(::write(pipeEnds[1], "{\"cwd\":", 7), 7);
    setEnv("CLAUDE_PROJECT_DIR", "/p/site");
    ClaudeTurnListener listener;
    ASSERT_TRUE(listener.listen());
    QSignalSpy spy(&listener, &ClaudeTurnListener::turnFinished);

    const pid_t pid = spawnHook(pipeEnds[0], work());
    ASSERT_GT(pid, 0);
    // Only the environment's folder is posted, since cwd never arrives.
    EXPECT_EQ(received(spy), QStringList{"/p/site"});
    EXPECT_EQ(exitStatus(pid), 0);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST_F(AutoSaveHook_, AListenerOfAnotherUserHearsNothing) {
    // This listener is for a user id other than the test's own, so the hook's message is expected
    // to be refused.
    ClaudeTurnListener stranger(nullptr, ::geteuid() + 1);
    ASSERT_TRUE(stranger.listen());
    QSignalSpy spy(&stranger, &ClaudeTurnListener::turnFinished);
    const ShellResult ran = runHook(R"({"cwd": "/p/site"})");
    EXPECT_EQ(ran.status, 0);
    // 300 ms without the signal counts as hearing nothing.
    EXPECT_FALSE(spy.wait(300));
}

TEST(AutoSaveHookFolders, CollectsWithoutRepeatsInTheOrderFound) {
    int pipeEnds[2];
    // The write end is closed before the call, so folders reads to end of input instead of
    // waiting.
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string input = R"({"cwd": "/b"})";
    ASSERT_EQ(::write(pipeEnds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(pipeEnds[1]);
    // The project folder comes first, then the turn's cwd.
    EXPECT_EQ(AutoSaveHook::folders("/a", pipeEnds[0], "/w"), (std::vector<std::string>{"/a", "/b"}));
    ::close(pipeEnds[0]);
    const int empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // An empty project folder and empty input fall back to the working folder.
    EXPECT_EQ(AutoSaveHook::folders("", empty, "/w"), std::vector<std::string>{"/w"});
    // With no project folder and an empty working folder, nothing is collected.
    EXPECT_EQ(AutoSaveHook::folders(nullptr, empty, ""), std::vector<std::string>{});
    ::close(empty);
    EXPECT_STREQ(AutoSaveHook::notification, "app.foldwright.claudeTurn");
}

} // namespace
