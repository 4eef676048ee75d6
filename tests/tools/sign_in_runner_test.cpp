/*
 * Tests SignInRunner, which runs `gh auth login` and reports through two callbacks: one device
 * code, then one finish made of an Ending and the last output line. They also test OutputBuffer,
 * which gathers output in pieces to find that code and the last non-empty line. The SignIn fixture
 * gives each test a temporary home with a scripted gh. Each test sets gh's login steps (writes to
 * stdout or stderr, sleeps, exit codes, ignoring SIGTERM), and gh's call log records its
 * arguments, environment and pid. A test starts a run and polls with kit::waitUntil until a
 * callback has fired. It then checks the recorded Events, whether gh's pid still exists, and what
 * the call log holds, across cancel, a new start, destroying the runner and quitting the
 * application.
 */
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "tools/github.h"
#include "tools/sign_in_output.h"
#include "tools/sign_in_runner.h"
#include "tools/tools.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/stat.h>

using nlohmann::json;

// The code is returned only when the piece holding its last characters arrives: "AB" + "CD-12" +
// "34\n" make "ABCD-1234". WXYZ-9999 in the same piece and QRST-5678 in the next are not returned,
// so one buffer yields a code at most once.
TEST(SignInOutput, ACodeSplitOverTwoPiecesIsFoundOnceWhole) {
    OutputBuffer output;
    EXPECT_EQ(output.append("! First copy your one-time code: AB"), std::nullopt);
    EXPECT_EQ(output.append("CD-12"), std::nullopt);
    EXPECT_EQ(output.append("34\nthen WXYZ-9999\n"), QString("ABCD-1234"));
    EXPECT_EQ(output.append("and QRST-5678\n"), std::nullopt) << "one code per run";
}

// Groups that are lower-case or mixed-case, such as "abcd-efgh" and "abCD-12EF", give nothing.
// When two upper-case codes share a piece, only the first (ABCD-1234) is returned.
TEST(SignInOutput, TheFirstCodeWinsAndLowerCaseIsNoCode) {
    OutputBuffer lower;
    EXPECT_EQ(lower.append("abcd-efgh abCD-12EF\n"), std::nullopt);
    EXPECT_EQ(lower.append("ABCD-1234 WXYZ-9999"), QString("ABCD-1234"));
}

// Before any output lastLine is "". After "first\n  second line  \n\n\n" it is the last non-empty
// line with its leading and trailing spaces intact, so trailing blank lines never make it empty.
TEST(SignInOutput, TheLastLineKeepsItsSpacesAndSkipsEmptyLines) {
    OutputBuffer output;
    EXPECT_EQ(output.lastLine(), "");
    output.append("first\n  second line  \n\n\n");
    EXPECT_EQ(output.lastLine(), "  second line  ");
}

namespace {

using Ending = SignInRunner::Ending;
using Finishes = std::vector<std::pair<Ending, QString>>;

// Records what a run's callbacks deliver: every code, every finish with its Ending and line, and
// the order in which "code" and "finish" arrived. offThread is set if any callback ran outside the
// QCoreApplication's thread.
struct Events {
    std::vector<QString> codes;
    Finishes finishes;
    std::vector<std::string> order;
    bool offThread = false;
};

// Both lambdas hold events by reference, so the Events must outlive every callback the run can
// still deliver. The replacement and destruction tests check that nothing more reaches an old
// Events.
void startInto(SignInRunner &runner, Events &events) {
    runner.start(
        [&events](const QString &code) {
            events.codes.push_back(code);
            events.order.push_back("code");
            // Compared with the application object's thread, so one callback delivered from a
            // reader thread is enough to set offThread for the whole run.
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) events.offThread = true;
        },
        [&events](SignInRunner::Ending ending, const QString &line) {
            events.finishes.emplace_back(ending, line);
            events.order.push_back("finish");
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) events.offThread = true;
        });
}

// Signal 0 only probes the pid. The process counts as gone only when kill fails with ESRCH; a
// failure with any other errno, such as EPERM, counts as still present.
bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

/// gh waits for approval: it prints a code and then sleeps.
json waiting(const std::string &code) {
    // The long sleep after the code keeps gh waiting well past any test's poll, so only cancel, a
    // new start, destroying the runner or quitting can end it.
    return json::array({{{"err", "! First copy your one-time code: " + code + "\n"}}, {{"sleep", 60}}});
}

} // namespace

class SignIn : public kit::TempHome {
protected:
    // TempHome::SetUp must run first so the home exists for installFakeGh. Later tests remove or
    // overwrite home()/.local/bin/gh, which this setup provides, and fakeGitHub is taken only once
    // gh is in place.
    void SetUp() override {
        TempHome::SetUp();
        installFakeGh();
        github = fakeGitHub();
    }

    /// The pid of the n-th gh started, from the fake's log.
    pid_t pidOf(size_t n) {
        // The log is read anew on each call. -1 comes back while fewer than n+1 gh runs have been
        // recorded, which callers guard with ASSERT_GT where they check.
        const auto calls = github.calls();
        if (calls.size() <= n) return -1;
        return calls[n].entry["pid"].get<pid_t>();
    }

    // Built from two empty initialisers only so the member can exist; SetUp replaces it with the
    // home's real log.
    kit::FakeGitHub github{{}, {}};
};

TEST_F(SignIn, ReportsTheCodeThenTheFinish) {
    // Given gh's usual device flow, we expect one code, then success with the last line, both on
    // the runner's own thread.
    SignInRunner runner;
    Events events;
    startInto(runner, events);
    // The finish is the last thing a run reports, so once it arrives codes and order are complete
    // and can be compared exactly.
    ASSERT_TRUE(kit::waitUntil([&] { return !events.finishes.empty(); }));
    EXPECT_EQ(events.codes, std::vector<QString>{"1A2B-3C4D"});
    EXPECT_EQ(events.finishes, (Finishes{{Ending::succeeded, "\u2713 Authentication complete."}}));
    EXPECT_EQ(events.order, (std::vector<std::string>{"code", "finish"}));
    EXPECT_FALSE(events.offThread);
    // gh's default login script leaves this token in gh's state folder when it succeeds.
    EXPECT_EQ(kit::readFile(ghState() / "token"), "gho_fake_signed_in\n");

    const auto calls = github.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The arguments pin the login to github.com, the HTTPS git protocol and the web device flow.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"auth", "login", "--hostname", "github.com", "--git-protocol",
                                                       "https", "--web"}));
    // Both browser variables name /usr/bin/true, so gh's own attempt to open a page does nothing.
    // GH_PROMPT_DISABLED and a null stdin keep gh from stopping on a question, and ownGroup shows
    // it runs in a process group of its own.
    EXPECT_EQ(calls[0].entry["env"]["BROWSER"], "/usr/bin/true");
    EXPECT_EQ(calls[0].entry["env"]["GH_BROWSER"], "/usr/bin/true");
    EXPECT_EQ(calls[0].entry["env"]["GH_PROMPT_DISABLED"], "1");
    EXPECT_EQ(calls[0].entry["stdinIsNull"], true);
    EXPECT_EQ(calls[0].entry["ownGroup"], true);
}

TEST_F(SignIn, ACodeWrittenInTwoPiecesGivesExactlyOneCode) {
    // The code is split over two stderr writes 0.4 apart, so the buffer must join separate reads.
    // The finish line is "waiting", the last non-empty line, and exit 0 gives succeeded.
    github.setLoginScript(json::array({{{"err", "! First copy your one-time code: 9Z8Y-"}},
                                       {{"sleep", 0.4}},
                                       {{"err", "7X6W\nwaiting\n"}},
                                       {{"exit", 0}}}));
    SignInRunner runner;
    Events events;
    startInto(runner, events);
    ASSERT_TRUE(kit::waitUntil([&] { return !events.finishes.empty(); }));
    EXPECT_EQ(events.codes, std::vector<QString>{"9Z8Y-7X6W"});
    EXPECT_EQ(events.finishes, (Finishes{{Ending::succeeded, "waiting"}}));
}

TEST_F(SignIn, TheFirstOfTwoCodesWinsAndLowerCaseDoesNotMatch) {
    // stdout and stderr feed one buffer. "abcd-efgh" is passed over, "WXYZ-0001" on stdout comes
    // before "ABCD-9999" on stderr and wins, and exit 3 gives failed with the spaced last line
    // kept.
    github.setLoginScript(json::array({{{"out", "abcd-efgh\n"}},
                                       {{"out", "WXYZ-0001 "}},
                                       {{"sleep", 0.2}},
                                       {{"err", "ABCD-9999\n"}},
                                       // Two pipes keep no order between them; let the reader catch up.
                                       {{"sleep", 0.2}},
                                       {{"out", "  last line kept  \n\n"}},
                                       {{"exit", 3}}}));
    SignInRunner runner;
    Events events;
    startInto(runner, events);
    ASSERT_TRUE(kit::waitUntil([&] { return !events.finishes.empty(); }));
    EXPECT_EQ(events.codes, std::vector<QString>{"WXYZ-0001"});
    EXPECT_EQ(events.finishes, (Finishes{{Ending::failed, "  last line kept  "}}));
}

TEST_F(SignIn, ASilentFailureFinishesWithAnEmptyLine) {
    // An exit 1 with no output gives failed, an empty line and no code callback.
    github.setLoginScript(json::array({{{"exit", 1}}}));
    SignInRunner runner;
    Events events;
    startInto(runner, events);
    ASSERT_TRUE(kit::waitUntil([&] { return !events.finishes.empty(); }));
    EXPECT_TRUE(events.codes.empty());
    EXPECT_EQ(events.finishes, (Finishes{{Ending::failed, ""}}));
}

TEST_F(SignIn, CancelEndsTheRunAndItsGh) {
    github.setLoginScript(waiting("ABCD-1234"));
    SignInRunner runner;
    // A cancel with nothing running must emit nothing and must leave the runner ready to start.
    runner.cancel(); // nothing running: nothing happens
    Events events;
    startInto(runner, events);
    ASSERT_TRUE(kit::waitUntil([&] { return !events.codes.empty(); }));
    const pid_t pid = pidOf(0);
    ASSERT_GT(pid, 0);

    // Cancelling a waiting run ends gh and reports stopped. The line is the code line as printed
    // so far, without its newline.
    runner.cancel();
    ASSERT_TRUE(kit::waitUntil([&] { return !events.finishes.empty(); }));
    EXPECT_EQ(events.finishes, (Finishes{{Ending::stopped, "! First copy your one-time code: ABCD-1234"}}));
    EXPECT_TRUE(gone(pid));

    // A second cancel after the run has finished, with posted events drained by runPosted, must
    // not add a second finish.
    runner.cancel();
    kit::runPosted();
    EXPECT_EQ(events.finishes.size(), 1u) << "one finish per run";
}

TEST_F(SignIn, AnEndBySignalFromOutsideDidNotFinishUnlessGhSaysASignalEndedIt) {
    // Given a gh killed from outside, we expect a run that did not finish (the person is told),
    // and given one that says a signal ended it, a stopped run; both with their last lines.
    github.setLoginScript(waiting("ABCD-1234"));
    SignInRunner runner;
    Events killed;
    startInto(runner, killed);
    ASSERT_TRUE(kit::waitUntil([&] { return !killed.codes.empty(); }));
    ::kill(pidOf(0), SIGKILL);
    ASSERT_TRUE(kit::waitUntil([&] { return !killed.finishes.empty(); }));
    EXPECT_EQ(killed.finishes, (Finishes{{Ending::failed, "! First copy your one-time code: ABCD-1234"}}));

    // The same runner is started again after its first run finished. An exit 1 whose output says a
    // signal ended gh counts as stopped, not failed.
    github.setLoginScript(json::array({{{"err", "gh: killed by signal 15\n"}}, {{"exit", 1}}}));
    Events told;
    startInto(runner, told);
    ASSERT_TRUE(kit::waitUntil([&] { return !told.finishes.empty(); }));
    EXPECT_EQ(told.finishes, (Finishes{{Ending::stopped, "gh: killed by signal 15"}}));
}

// The parameter chooses whether the first run is cancelled before the new start (true) or left
// waiting (false).
class SignInReplaced : public SignIn, public ::testing::WithParamInterface<bool> {};

TEST_P(SignInReplaced, ANewRunStopsTheOldGhAndItsFinishIsIgnored) {
    // Given a run waiting for approval (cancelled or not), we expect a new start to end its gh and
    // to hear only from the new run.
    github.setLoginScript(waiting("AAAA-1111"));
    SignInRunner runner;
    Events first;
    startInto(runner, first);
    ASSERT_TRUE(kit::waitUntil([&] { return !first.codes.empty(); }));
    const pid_t firstPid = pidOf(0);
    if (GetParam()) runner.cancel();

    // The second run finishes on its own about 0.3 after its code, with "done" as its last line
    // and exit status taken as success.
    github.setLoginScript(json::array({{{"err", "code BBBB-2222\n"}}, {{"sleep", 0.3}}, {{"err", "done\n"}}}));
    Events second;
    startInto(runner, second);
    ASSERT_TRUE(kit::waitUntil([&] { return !second.finishes.empty(); }));
    // The old gh is awaited separately, because the second run can finish before the first process
    // has been reaped.
    EXPECT_TRUE(kit::waitUntil([&] { return gone(firstPid); }));
    // Drains posted events so that any late code or finish from the first run would land in
    // `first` before the checks.
    kit::runPosted();

    EXPECT_EQ(first.codes, std::vector<QString>{"AAAA-1111"});
    EXPECT_TRUE(first.finishes.empty());
    EXPECT_EQ(second.codes, std::vector<QString>{"BBBB-2222"});
    EXPECT_EQ(second.finishes, (Finishes{{Ending::succeeded, "done"}}));
}

INSTANTIATE_TEST_SUITE_P(Runs, SignInReplaced, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "cancelledFirst" : "stillRunning"; });

TEST_F(SignIn, DestroyingTheRunnerEndsGhSilently) {
    github.setLoginScript(waiting("ABCD-1234"));
    // Held on the heap so reset() can destroy the runner while gh still waits.
    auto runner = std::make_unique<SignInRunner>();
    Events events;
    startInto(*runner, events);
    ASSERT_TRUE(kit::waitUntil([&] { return !events.codes.empty(); }));
    const pid_t pid = pidOf(0);
    // Destroying the runner must end gh and must not call the finish callback, even after
    // runPosted delivers whatever was posted.
    runner.reset();
    EXPECT_TRUE(kit::waitUntil([&] { return gone(pid); }));
    kit::runPosted();
    EXPECT_TRUE(events.finishes.empty());
}

TEST_F(SignIn, QuittingTheAppEndsGh) {
    github.setLoginScript(waiting("ABCD-1234"));
    SignInRunner runner;
    Events events;
    startInto(runner, events);
    ASSERT_TRUE(kit::waitUntil([&] { return !events.codes.empty(); }));
    const pid_t pid = pidOf(0);
    // Posting exit with a zero delay lets exec() enter the event loop and return at once, which
    // drives the application's quit path with gh still running.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_TRUE(kit::waitUntil([&] { return gone(pid); }));
    EXPECT_TRUE(events.finishes.empty());
}

TEST_F(SignIn, QuittingDoesNotWaitForAGhThatIgnoresTheStopAndItIsKilledAfterItsGrace) {
    // Given a gh that ignores SIGTERM, we expect quitting to come back at once, with gh still
    // there (its grace runs out on a worker, not on the main thread), and gh killed after it.
    json steps = waiting("ABCD-1234");
    // ignoreStop goes first among the steps so gh ignores SIGTERM before it prints the code.
    steps.insert(steps.begin(), {{"ignoreStop", true}});
    github.setLoginScript(steps);
    SignInRunner runner;
    Events events;
    startInto(runner, events);
    ASSERT_TRUE(kit::waitUntil([&] { return !events.codes.empty(); }));
    const pid_t pid = pidOf(0);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // gh still alive when exec() returns shows quitting did not block on gh's grace period. The
    // wait that follows shows gh was killed once that grace ran out.
    EXPECT_FALSE(gone(pid)) << "quitting waited for gh";
    EXPECT_TRUE(kit::waitUntil([&] { return gone(pid); }));
    EXPECT_TRUE(events.finishes.empty());
}

TEST_F(SignIn, AGhThatCannotStartFinishesAtOnce) {
    // The gh file is replaced by text with owner execute permission: it is found and looks
    // runnable, but starting it fails.
    const auto fake = home() / ".local/bin/gh";
    std::filesystem::remove(fake);
    kit::writeFile(fake, "not a program\n");
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    SignInRunner runner;
    Events events;
    startInto(runner, events);
    // The failed finish arrives synchronously inside start, with a non-empty message, before any
    // event loop runs.
    ASSERT_EQ(events.finishes.size(), 1u) << "before start returns";
    EXPECT_EQ(events.finishes[0].first, Ending::failed);
    EXPECT_FALSE(events.finishes[0].second.isEmpty());
}

TEST_F(SignIn, NoGhFinishesAtOnceWithTheMissingToolText) {
    // With no gh to find, start finishes at once with GitHub::missingToolText and runs nothing, so
    // the call log stays empty.
    std::filesystem::remove(home() / ".local/bin/gh");
    SignInRunner runner;
    Events events;
    startInto(runner, events);
    EXPECT_EQ(events.finishes, (Finishes{{Ending::failed, QString::fromUtf8(GitHub::missingToolText)}}));
    EXPECT_TRUE(github.calls().empty());
}

namespace {
// A global because a QtMessageHandler is a plain function pointer with no context. While it is
// null, captured messages are dropped.
QStringList *logged = nullptr;
void capture(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (logged) logged->append(message);
}
} // namespace

TEST_F(SignIn, NeitherTokensNorGhOutputAreLogged) {
    QStringList messages;
    logged = &messages;
    // The previous handler is kept so it can be put back after the run.
    const QtMessageHandler previous = qInstallMessageHandler(capture);

    // This stores a token that must never reach a log message. The default login script also
    // prints the code 1A2B-3C4D.
    github.signIn("alice", 42, std::nullopt, "gho_very_secret");
    EXPECT_TRUE(QCoro::waitFor(GitHub::hasToken()));
    SignInRunner runner;
    Events events;
    startInto(runner, events);
    EXPECT_TRUE(kit::waitUntil([&] { return !events.finishes.empty(); }));

    // The handler is restored and `logged` cleared before checking, so messages from later tests
    // are not appended to this local list.
    qInstallMessageHandler(previous);
    logged = nullptr;
    for (const QString &m : messages) {
        EXPECT_FALSE(m.contains("gho_")) << m.toStdString();
        EXPECT_FALSE(m.contains("1A2B-3C4D")) << m.toStdString();
    }
}
