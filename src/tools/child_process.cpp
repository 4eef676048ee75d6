/*
 * Starts a child through posix_spawn and hands the caller the parent's ends of its pipes.
 * Close-on-exec pipes are made for standard output and error, and for input when asked. File
 * actions wire them onto the child's streams, and spawn attributes reset six signals to default
 * with an empty mask in a new process group. Each text goes into argv and envp as bytes. openPidfd
 * and decodeStatus serve the caller's wait for the child's end.
 */
#include "tools/child_process.h"

#include "platform/byte_text.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ChildProcess {
namespace {

// Entries of -1 are skipped, so a partly made set of pipes can be closed with one call.
void closeAll(std::initializer_list<int> fds) {
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
}

// When F_GETFL fails, the descriptor is left blocking as it was.
void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

} // namespace

Spawned spawn(const QString &executable, const QStringList &args, const std::optional<std::filesystem::path> &cwd,
              const Shell::Environment &env, Input input) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    // The || stops at the first failing pipe, so any pipe after it stays {-1, -1} and closeAll
    // skips it.
    if ((input == Input::Pipe && ::pipe2(in, O_CLOEXEC) != 0) || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        // errno is saved before closeAll, whose close calls could overwrite it.
        const int error = errno;
        closeAll({in[0], in[1], out[0], out[1], err[0], err[1]});
        return Spawned{.error = error};
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input == Input::Pipe)
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const std::string dir = cwd ? cwd->string() : std::string();
    if (cwd) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    // These defaults and the mask only take effect because of the matching flags set below.
    for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD})
        sigaddset(&defaults, sig);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &emptyMask);
    // Group 0 together with POSIX_SPAWN_SETPGROUP gives the child a group whose id is its own pid.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // Every text goes out as the bytes it stands for (see ByteText): a folder or an inherited
    // value that is not UTF-8 reaches the child unchanged.
    const std::string program = ByteText::toBytes(executable);
    // argv[0] is the program's bytes, followed by each argument in order.
    std::vector<std::string> argStrings{program};
    for (const QString &a : args)
        argStrings.push_back(ByteText::toBytes(a));
    std::vector<char *> argv;
    for (auto &a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        envStrings.push_back(ByteText::toBytes(it.key() + u'=' + it.value()));
    std::vector<char *> envp;
    for (auto &e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Spawned result;
    // posix_spawn returns its error number rather than setting errno, and returns 0 on success.
    result.error = ::posix_spawn(&result.pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The child's ends belong to the child now.
    closeAll({in[0], out[1], err[1]});
    // A fresh Spawned is returned, so pid and every descriptor read -1 beside the error.
    if (result.error != 0) {
        closeAll({in[1], out[0], err[0]});
        return Spawned{.error = result.error};
    }
    // in[1] stays blocking; with Input::Null it was never made and stays -1.
    setNonBlocking(out[0]);
    setNonBlocking(err[0]);
    result.in = in[1];
    result.out = out[0];
    result.err = err[0];
    return result;
}

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    // Flags are 0; a failing call returns -1.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

int decodeStatus(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return WTERMSIG(waitStatus);
    // Neither exited nor signalled, for example a stopped child.
    return -1;
}

} // namespace ChildProcess
