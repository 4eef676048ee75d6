#include "tools/shell.h"

#include "platform/byte_text.h"
#include "platform/thread_checks.h"
#include "platform/timings.h"
#include "tools/child_process.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Shell {
namespace {

using Clock = std::chrono::steady_clock;

/// After SIGTERM, how long the group has before SIGKILL.
constexpr auto killGrace = std::chrono::seconds(2);
/// After the child has ended, how long we keep reading output that its descendants hold open.
constexpr auto drainGrace = std::chrono::milliseconds(300);

/// Variables that would point git or gh somewhere else than the folder and host we name.
constexpr const char *removedVariables[] = {
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_INDEX_FILE",
    "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_COMMON_DIR",
    "GIT_NAMESPACE",
    "GH_HOST",
    "GH_REPO",
    // A person's message languages (de_DE:de) win over LC_ALL for git's messages.
    "LANGUAGE",
};

/// Status checks run six at a time, each blocking a thread while its child runs; Qt's global
/// pool has only as many threads as cores, which would serialize them on a small machine.
QThreadPool &pool() {
    static QThreadPool *p = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(64);
        created->setExpiryTimeout(30'000);
        return created;
    }();
    return *p;
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

void setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

ShellResult launchFailure(int error) {
    return ShellResult{-1, QString(), QString::fromLocal8Bit(std::strerror(error))};
}

/// Reads what is available into `into`, at most `room` bytes (less by what it took); answers false
/// at end of file or on a hard error. A stream that brings more than the room sets `over` and is
/// read no further.
bool drain(int fd, std::string &into, std::size_t &room, bool &over) {
    char buffer[65536];
    for (;;) {
        // One byte beyond the room tells an answer that passes the limit from one that meets it.
        const std::size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
        ssize_t n = ::read(fd, buffer, want);
        if (n > 0) {
            const auto got = static_cast<std::size_t>(n);
            if (got > room) {
                over = true;
                return true;
            }
            into.append(buffer, got);
            room -= got;
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

} // namespace

Environment environment(const Environment &extra) {
    Environment env;
    for (char **entry = environ; entry && *entry; ++entry) {
        const QString text = ByteText::fromBytes(*entry);
        const qsizetype eq = text.indexOf(u'=');
        if (eq <= 0) continue;
        env.insert(text.left(eq), text.mid(eq + 1));
    }
    for (const char *name : removedVariables)
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("PATH"), QString::fromLatin1(basePath));
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GH_NO_UPDATE_NOTIFIER"), QStringLiteral("1"));
    env.insert(QStringLiteral("GH_PROMPT_DISABLED"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("GIT_ASKPASS"), QString());
    env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("never"));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

QString outputLimitText(const QString &executable, std::size_t limit) {
    const QString name = executable.section(u'/', -1);
    const QString size = limit >= (1u << 20) ? QString::number(limit >> 20) + QStringLiteral(" MB")
                                             : QString::number(limit) + QStringLiteral(" bytes");
    return name + QStringLiteral(" gave an answer larger than ") + size +
           QStringLiteral(", far more than expected, so Foldwright stopped it.");
}

ShellResult runBlocking(const QString &executable, const QStringList &args,
                        const std::optional<std::filesystem::path> &cwd, const Environment &env,
                        const std::optional<QString> &input, double timeoutSeconds, std::size_t outputLimit) {
    FOLDWRIGHT_ASSERT_OFF_MAIN_THREAD();
    ChildProcess::Spawned child = ChildProcess::spawn(executable, args, cwd, env, ChildProcess::Input::Pipe);
    if (child.error != 0) return launchFailure(child.error);
    const pid_t pid = child.pid;
    Fd inWrite(child.in), outRead(child.out), errRead(child.err);

    const std::string inputBytes = input ? input->toStdString() : std::string();
    size_t written = 0;
    if (inputBytes.empty())
        inWrite.reset();
    else
        setNonBlocking(inWrite.get());

    Fd pidfd(ChildProcess::openPidfd(pid));
    std::string outBytes, errBytes;
    bool outOpen = true, errOpen = true;
    // What both streams together may still bring; past it the child is ended.
    std::size_t room = outputLimit;
    bool tooMuch = false;
    bool exited = false;
    int waitStatus = 0;

    const auto start = Clock::now();
    const double seconds = timeoutSeconds * Timings::current().childTimeoutScale;
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool termSent = false, killSent = false;
    Clock::time_point termAt{};
    Clock::time_point exitedAt{};

    auto reap = [&](int flags) {
        if (exited) return;
        int st = 0;
        pid_t r;
        do
            r = ::waitpid(pid, &st, flags);
        while (r < 0 && errno == EINTR);
        if (r == pid) {
            exited = true;
            waitStatus = st;
            exitedAt = Clock::now();
        }
    };

    for (;;) {
        const auto now = Clock::now();
        if (!exited) {
            if (!termSent && now >= deadline) {
                ::kill(-pid, SIGTERM);
                termSent = true;
                termAt = now;
            } else if (termSent && !killSent && now >= termAt + killGrace) {
                ::kill(-pid, SIGKILL);
                killSent = true;
            }
        } else {
            if (!outOpen && !errOpen) break;
            if (now >= exitedAt + drainGrace) break;
        }

        pollfd fds[4];
        int count = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1, pidIdx = -1;
        if (outOpen) {
            outIdx = count;
            fds[count++] = {outRead.get(), POLLIN, 0};
        }
        if (errOpen) {
            errIdx = count;
            fds[count++] = {errRead.get(), POLLIN, 0};
        }
        if (inWrite.valid()) {
            inIdx = count;
            fds[count++] = {inWrite.get(), POLLOUT, 0};
        }
        if (!exited && pidfd.valid()) {
            pidIdx = count;
            fds[count++] = {pidfd.get(), POLLIN, 0};
        }

        // Wake for the next deadline; without a pidfd, look for the child's end now and then.
        auto next =
            exited ? exitedAt + drainGrace
                   : (!termSent ? deadline : (!killSent ? termAt + killGrace : now + std::chrono::milliseconds(100)));
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        if (!exited && !pidfd.valid()) wait = std::min<long long>(wait, 20);
        wait = std::clamp<long long>(wait, 0, 1000);

        int ready = ::poll(fds, static_cast<nfds_t>(count), static_cast<int>(wait));
        if (ready < 0 && errno != EINTR) break;

        if (outIdx >= 0 && (fds[outIdx].revents & (POLLIN | POLLHUP | POLLERR)))
            outOpen = drain(outRead.get(), outBytes, room, tooMuch);
        if (errIdx >= 0 && (fds[errIdx].revents & (POLLIN | POLLHUP | POLLERR)))
            errOpen = tooMuch || drain(errRead.get(), errBytes, room, tooMuch);
        if (tooMuch && (outOpen || errOpen)) {
            // Over the limit: no more is read, and the child goes as at a time-out. Closing our
            // ends also ends a writer that ignores SIGTERM.
            outOpen = errOpen = false;
            outRead.reset();
            errRead.reset();
            std::string().swap(outBytes);
            std::string().swap(errBytes);
            if (!exited && !termSent) {
                ::kill(-pid, SIGTERM);
                termSent = true;
                termAt = Clock::now();
            }
        }
        if (inIdx >= 0 && fds[inIdx].revents) {
            if (fds[inIdx].revents & (POLLERR | POLLHUP)) {
                inWrite.reset();
            } else {
                ssize_t n = ::write(inWrite.get(), inputBytes.data() + written, inputBytes.size() - written);
                if (n > 0)
                    written += static_cast<size_t>(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    inWrite.reset();
                if (written >= inputBytes.size()) inWrite.reset();
            }
        }
        if (pidIdx >= 0 && (fds[pidIdx].revents & POLLIN))
            reap(0);
        else if (!exited && !pidfd.valid())
            reap(WNOHANG);
        else if (!exited && !outOpen && !errOpen)
            reap(WNOHANG);
    }

    // Output is complete (or its holders outlived the grace); the child itself may still need
    // reaping if we left the loop on a poll error.
    if (!exited) {
        if (!termSent) ::kill(-pid, SIGTERM);
        reap(0);
    }
    // A time-out ends the whole group: what ignored SIGTERM gets SIGKILL after the grace, also
    // when the direct child obeyed. The group's id cannot be reused while any member lives.
    if (termSent && !killSent) {
        while (::kill(-pid, 0) == 0 && Clock::now() < termAt + killGrace)
            ::poll(nullptr, 0, 20);
        if (::kill(-pid, 0) == 0) ::kill(-pid, SIGKILL);
    }

    const int status = ChildProcess::decodeStatus(waitStatus);
    // Past its output limit the child was ended for that, not for its time.
    if (tooMuch) return ShellResult{status != 0 ? status : 1, QString(), outputLimitText(executable, outputLimit)};
    return ShellResult{status, QString::fromUtf8(outBytes), QString::fromUtf8(errBytes), std::move(outBytes), termSent};
}

QCoro::Task<ShellResult> run(QString executable, QStringList args, std::optional<std::filesystem::path> cwd,
                             Environment env, std::optional<QString> input, double timeoutSeconds,
                             std::size_t outputLimit) {
    Environment full = environment(env);
    // The answer is moved out, never copied: a future hands out copies, and copying megabytes of
    // a listing would cost the main thread what running the child off it saved.
    auto answer = std::make_shared<ShellResult>();
    QFuture<void> future = QtConcurrent::run(
        &pool(), [=] { *answer = runBlocking(executable, args, cwd, full, input, timeoutSeconds, outputLimit); });
    co_await future;
    co_return std::move(*answer);
}

} // namespace Shell
