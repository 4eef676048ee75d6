#include "tools/sign_in_runner.h"

#include "platform/thread_checks.h"
#include "tools/child_process.h"
#include "tools/github.h"
#include "tools/shell.h"
#include "tools/sign_in_output.h"
#include "tools/tools.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

/// After SIGTERM, how long `gh` has before SIGKILL.
constexpr auto killGrace = 3s;
/// When the app quits, how long all runs together have to end before SIGKILL.
constexpr auto quitGrace = 1s;
/// Without a pidfd, how often to look for the end of the process.
constexpr auto exitPollInterval = 50ms;

/// The most `gh auth login` may print: its code and a few lines take well under a kilobyte.
constexpr std::size_t outputLimit = 1u << 20;

constexpr int standardOutput = 0;
constexpr int standardError = 1;

const QString noBrowser = QStringLiteral("/usr/bin/true");

/// Starts `gh auth login` in a process group of its own, standard input from the null device,
/// both output streams into non-blocking pipes. No browser opens: the person opens the page.
ChildProcess::Spawned spawn(const QString &gh) {
    static const QStringList args{QStringLiteral("auth"),           QStringLiteral("login"),
                                  QStringLiteral("--hostname"),     QString::fromLatin1(GitHub::host),
                                  QStringLiteral("--git-protocol"), QStringLiteral("https"),
                                  QStringLiteral("--web")};
    // BROWSER for the tools that read it; gh reads GH_BROWSER first.
    const Shell::Environment env = Shell::environment(
        Shell::Environment{{QStringLiteral("BROWSER"), noBrowser}, {QStringLiteral("GH_BROWSER"), noBrowser}});
    return ChildProcess::spawn(gh, args, std::nullopt, env, ChildProcess::Input::Null);
}

/// How `gh` ended, from its wait status when it was `reaped`. Only our own stop (`stopSent`), or gh
/// saying a signal ended what it ran, is a stop; a gh that crashed or was killed by someone else
/// did not finish, and the person is told.
SignInRunner::Ending endingOf(bool reaped, int status, bool stopSent, const QString &lastLine) {
    if (reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0) return SignInRunner::Ending::succeeded;
    if ((reaped && WIFSIGNALED(status) && stopSent) || lastLine.contains(QStringLiteral("signal")))
        return SignInRunner::Ending::stopped;
    return SignInRunner::Ending::failed;
}

/// Gives the stopped `gh` processes `grace` to end, together, then kills the groups of those
/// still there; reaps each. Blocking.
void endWithin(const std::vector<pid_t> &stopped, std::chrono::steady_clock::duration grace) {
    FOLDWRIGHT_ASSERT_OFF_MAIN_THREAD();
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (const pid_t pid : stopped) {
        for (;;) {
            const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
            if (reaped == pid || (reaped < 0 && errno != EINTR)) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(-pid, SIGKILL);
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
}

void closeFd(int &fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

struct SignInRunner::Run {
    unsigned long long id = 0;
    pid_t pid = -1;
    int fds[2] = {-1, -1};
    int pidfd = -1;
    std::unique_ptr<QSocketNotifier> readers[2];
    std::unique_ptr<QSocketNotifier> exitNotifier;
    std::unique_ptr<QTimer> exitPoll;
    QStringDecoder decoders[2] = {QStringDecoder(QStringDecoder::Utf8), QStringDecoder(QStringDecoder::Utf8)};
    OutputBuffer output;
    CodeHandler onCode;
    FinishHandler onFinish;
    /// The code still matters: the run is neither cancelled nor replaced.
    bool wantsCode = true;
    /// The finish still matters: no newer run has started.
    bool wantsFinish = true;
    bool termSent = false;
    bool ended = false;
    /// Bytes read from both streams; past `outputLimit` the run is ended as failed.
    std::size_t bytesRead = 0;
    bool tooMuch = false;

    ~Run() {
        readers[0].reset();
        readers[1].reset();
        exitNotifier.reset();
        exitPoll.reset();
        closeFd(fds[0]);
        closeFd(fds[1]);
        closeFd(pidfd);
    }
};

SignInRunner::SignInRunner() : context_(std::make_unique<QObject>()) {
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, context_.get(), [this] { shutdown(); });
}

SignInRunner::~SignInRunner() { shutdown(); }

SignInRunner::Run *SignInRunner::find(unsigned long long id) {
    for (auto &run : runs_)
        if (run->id == id) return run.get();
    return nullptr;
}

void SignInRunner::terminate(Run &run) {
    if (run.ended || run.termSent) return;
    run.termSent = true;
    ::kill(-run.pid, SIGTERM);
    const unsigned long long id = run.id;
    QTimer::singleShot(killGrace, context_.get(), [this, id] {
        if (Run *late = find(id); late && !late->ended) ::kill(-late->pid, SIGKILL);
    });
}

void SignInRunner::start(CodeHandler onCode, FinishHandler onFinish) {
    // A new run replaces every earlier one: their gh ends and nothing of theirs is reported.
    for (auto &run : runs_) {
        run->wantsCode = false;
        run->wantsFinish = false;
        terminate(*run);
    }
    current_ = 0;

    const std::optional<QString> gh = Tools::gh();
    if (!gh) {
        onFinish(Ending::failed, QString::fromLatin1(GitHub::missingToolText));
        return;
    }
    const ChildProcess::Spawned spawned = spawn(*gh);
    if (spawned.pid < 0) {
        onFinish(Ending::failed, QString::fromLocal8Bit(std::strerror(spawned.error)));
        return;
    }

    auto run = std::make_unique<Run>();
    run->id = nextId_++;
    run->pid = spawned.pid;
    run->fds[standardOutput] = spawned.out;
    run->fds[standardError] = spawned.err;
    run->onCode = std::move(onCode);
    run->onFinish = std::move(onFinish);
    const unsigned long long id = run->id;

    for (int stream : {standardOutput, standardError}) {
        run->readers[stream] = std::make_unique<QSocketNotifier>(run->fds[stream], QSocketNotifier::Read);
        QObject::connect(run->readers[stream].get(), &QSocketNotifier::activated, context_.get(), [this, id, stream] {
            if (Run *r = find(id); r && !r->ended) readAvailable(*r, stream);
        });
    }
    run->pidfd = ChildProcess::openPidfd(run->pid);
    if (run->pidfd >= 0) {
        run->exitNotifier = std::make_unique<QSocketNotifier>(run->pidfd, QSocketNotifier::Read);
        QObject::connect(run->exitNotifier.get(), &QSocketNotifier::activated, context_.get(),
                         [this, id] { finish(id); });
    } else {
        run->exitPoll = std::make_unique<QTimer>();
        run->exitPoll->setInterval(exitPollInterval);
        QObject::connect(run->exitPoll.get(), &QTimer::timeout, context_.get(), [this, id] { finish(id); });
        run->exitPoll->start();
    }
    runs_.push_back(std::move(run));
    current_ = id;
}

void SignInRunner::cancel() {
    if (Run *run = find(current_); run && !run->ended) {
        run->wantsCode = false;
        terminate(*run);
    }
    current_ = 0;
}

void SignInRunner::readAvailable(Run &run, int stream) {
    char bytes[4096];
    for (;;) {
        const int fd = run.fds[stream];
        if (fd < 0) return;
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                // End of file: a notifier on a closed pipe would fire for ever.
                run.readers[stream]->setEnabled(false);
                closeFd(run.fds[stream]);
            }
            return;
        }
        run.bytesRead += static_cast<std::size_t>(n);
        if (run.bytesRead > outputLimit) {
            run.tooMuch = true;
            run.wantsCode = false;
            for (auto &reader : run.readers)
                if (reader) reader->setEnabled(false);
            closeFd(run.fds[standardOutput]);
            closeFd(run.fds[standardError]);
            terminate(run);
            return;
        }
        const QString text = run.decoders[stream].decode(QByteArrayView(bytes, n));
        if (text.isEmpty()) continue;
        const std::optional<QString> code = run.output.append(text);
        if (code && run.wantsCode) {
            // The handler may start or cancel a run; the run itself stays until the loop is back.
            const CodeHandler handler = run.onCode;
            handler(*code);
        }
    }
}

void SignInRunner::finish(unsigned long long id) {
    Run *run = find(id);
    if (!run || run->ended) return;
    int status = 0;
    pid_t reaped;
    do
        reaped = ::waitpid(run->pid, &status, WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped == 0) return; // still running (a poll tick)
    run->ended = true;
    if (run->exitNotifier) run->exitNotifier->setEnabled(false);
    if (run->exitPoll) run->exitPoll->stop();

    // What gh wrote in its last instant is still in the pipes.
    for (int stream : {standardOutput, standardError}) {
        if (run->fds[stream] < 0) continue;
        readAvailable(*run, stream);
        if (run->readers[stream]) run->readers[stream]->setEnabled(false);
    }
    // readAvailable may have reached into a handler that changed the list; look the run up again.
    run = find(id);
    if (!run) return;
    if (current_ == id) current_ = 0;
    QTimer::singleShot(0, context_.get(), [this] { removeEnded(); });

    if (!run->wantsFinish) return;
    const FinishHandler handler = run->onFinish;
    if (run->tooMuch) {
        handler(Ending::failed, Shell::outputLimitText(QStringLiteral("gh"), outputLimit));
        return;
    }
    const QString lastLine = run->output.lastLine();
    handler(endingOf(reaped == run->pid, status, run->termSent, lastLine), lastLine);
}

void SignInRunner::removeEnded() {
    std::erase_if(runs_, [](const std::unique_ptr<Run> &run) { return run->ended; });
}

void SignInRunner::shutdown() {
    std::vector<pid_t> stopped;
    for (auto &run : runs_) {
        run->wantsCode = false;
        run->wantsFinish = false;
        if (run->ended) continue;
        if (!run->termSent) ::kill(-run->pid, SIGTERM);
        run->termSent = true;
        stopped.push_back(run->pid);
    }
    runs_.clear();
    current_ = 0;
    // The grace runs out on a worker of Qt's global pool, which the application object waits
    // for as it goes: quitting does not hold the window, and gh still ends before the app does.
    if (!stopped.empty()) QThreadPool::globalInstance()->start([stopped] { endWithin(stopped, quitGrace); });
}
