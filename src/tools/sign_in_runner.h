#pragma once

// SignInRunner: GitHub's browser sign-in, done entirely by `gh auth login --web`. `gh` prints a
// one-time code, waits while the person enters it on GitHub's device page, stores the login and
// exits. The runner keeps that process (no time-out: it may wait for minutes), reads its output
// as it comes, and reports through two callbacks:
//
//     runner.start([](QString code) { showCode(code); },
//                  [](SignInRunner::Ending ending, QString lastLine) { finished(ending, lastLine); });
//     ...
//     runner.cancel();   // the person gave up; the finish still comes, as stopped
//
// Callbacks arrive on the thread that owns the runner (it needs that thread's event loop), and
// only for their own run: `onCode` at most once and only until the run is cancelled or replaced,
// `onFinish` exactly once unless a newer run was started first. So a late finish of an old run can
// never end the new one. When `gh` is missing or cannot start, `onFinish` is called before
// `start` returns.
//
// A `gh` that prints far more than a sign-in ever does (a megabyte) is ended, and its run finishes
// as failed with a sentence that says so.
//
// Starting a new run stops the previous `gh`. Every `gh` of the runner is ended when the
// application quits (for a runner made after the application object) and when the runner is
// destroyed; neither waits for it on the caller's thread. Nothing the process prints is logged.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;

class SignInRunner {
public:
    /// How a run of `gh` ended.
    enum class Ending {
        /// It exited with status 0: the login is stored.
        succeeded,
        /// It could not run, or exited with another status.
        failed,
        /// Our own stop ended it (a cancel, a new run), or it said a signal did.
        stopped,
    };
    using CodeHandler = std::function<void(const QString &code)>;
    /// How `gh` ended, and the last non-empty line it printed (or why it could not run).
    using FinishHandler = std::function<void(Ending ending, const QString &lastLine)>;

    SignInRunner();
    ~SignInRunner();
    SignInRunner(const SignInRunner &) = delete;
    SignInRunner &operator=(const SignInRunner &) = delete;

    /// Starts `gh auth login --hostname github.com --git-protocol https --web`, with a browser
    /// that does nothing (the app opens the page itself) and no terminal to ask on.
    void start(CodeHandler onCode, FinishHandler onFinish);

    /// Asks the running `gh`, if any, to end. Its finish is still reported, as stopped.
    void cancel();

    /// Stops every `gh` of this runner, reporting nothing more, and returns at once: a worker
    /// gives them their grace, kills what is left and reaps them. Runs when the app quits.
    void shutdown();

private:
    struct Run;

    Run *find(unsigned long long id);
    void terminate(Run &run);
    void readAvailable(Run &run, int stream);
    void finish(unsigned long long id);
    void removeEnded();

    std::vector<std::unique_ptr<Run>> runs_;
    /// The run `start` made last, until it is cancelled or ends; 0 for none.
    unsigned long long current_ = 0;
    unsigned long long nextId_ = 1;
    std::unique_ptr<QObject> context_;
};
