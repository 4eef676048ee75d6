/*
 * Tests Shell::run, which starts a program with arguments, an optional folder, an environment,
 * input text, a time-out in seconds and an output limit. It resolves to a ShellResult holding the
 * status, decoded and raw output, and a timed-out flag. Each test gets a temporary home from
 * kit::TempHome and blocks on the coroutine with QCoro::waitFor. The cases cover failed launches,
 * no PATH lookup, large input and output, output limits, and time-outs that must end children
 * ignoring SIGTERM and their grandchildren. They also cover folders, Shell::environment(), and
 * bytes that are not UTF-8. Timing checks compare against kit::hang, so a call that waited for the
 * wrong thing fails quickly instead of stalling.
 */
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "platform/byte_text.h"
#include "tools/shell.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <csignal>
#include <fstream>

namespace {

// Runs a script through /bin/sh -c, passing the remaining arguments in Shell::run's order. It
// defaults to a 30 second time-out, no input, no extra environment and no folder.
ShellResult sh(const QString &script, double timeout = 30, std::optional<QString> input = std::nullopt,
               Shell::Environment env = {}, std::optional<std::filesystem::path> cwd = std::nullopt) {
    return QCoro::waitFor(
        Shell::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, cwd, env, input, timeout));
}

// Waits with kit::waitUntil for the pid to be gone; kill with signal 0 fails once no process has
// that id.
bool processGone(pid_t pid) {
    return kit::waitUntil([pid] {
        if (::kill(pid, 0) != 0) return true;
        // A zombie that init has not reaped yet still answers kill(0); its state says it is dead.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The state letter follows the command name in parentheses. Searching from the last )
        // copes with names that contain ), and the letter sits two characters later, after one
        // space. For example, "123 (sleep) Z" gives close 10, and line[12] is Z.
        const auto close = line.rfind(')');
        // A missing file or a line too short to hold the state gives false here.
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    });
}

/// Far longer than any test may take: a call that lasts this long has waited for the wrong thing.
constexpr double neverEnds = 3600;
/// A call that ends before this did not wait for `neverEnds`.
const qint64 hangMs = kit::hang.count();

} // namespace

// Each test gets its own temporary home from kit::TempHome.
class Shell_ : public kit::TempHome {};

// One row: a script, and the status, exact stdout and message expected from it.
struct ExitCase {
    const char *name;
    const char *script;
    int status;
    const char *out;
    const char *message;
};

class ShellExit : public Shell_, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ShellExit, ReportsStatusOutputAndMessage) {
    const ShellResult r = sh(QString::fromUtf8(GetParam().script));
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, QString::fromUtf8(GetParam().out));
    EXPECT_EQ(r.message(), QString::fromUtf8(GetParam().message));
    EXPECT_FALSE(r.timedOut) << "a child that ends by itself, even by a signal, was not stopped";
}

// A child ended by a signal reports the signal number as its status, so SIGTERM gives 15 and "Exit
// code 15". The byte \377 is not valid UTF-8 and shows up in out as the replacement character
// U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Children, ShellExit,
    ::testing::Values(ExitCase{"silentThree", "exit 3", 3, "", "Exit code 3"},
                      ExitCase{"success", "echo hello", 0, "hello\n", "hello"},
                      ExitCase{"fatalLine", "echo out; printf 'hint: a\\nfatal: broken\\nwarning: b\\n' >&2; exit 128",
                               128, "out\n", "fatal: broken"},
                      ExitCase{"signalNumber", "kill -TERM $$", SIGTERM, "", "Exit code 15"},
                      ExitCase{"invalidUtf8", "printf 'a\\377b'", 0,
                               "a\xEF\xBF\xBD"
                               "b",
                               "a\xEF\xBF\xBD"
                               "b"}),
    [](const auto &info) { return std::string(info.param.name); });

// Three launches that cannot start: a path that does not exist, a folder, and a file written as
// plain text. Each must give status -1 with the reason in err, used as the message. Each must also
// return long before kit::hang, even though its time-out is an hour.
TEST_F(Shell_, ProgramsThatCannotStartAnswerMinusOneAtOnce) {
    const auto notExecutable = home() / "plain.txt";
    kit::writeFile(notExecutable, "#!/bin/sh\necho hi\n");
    for (const QString &program : {QStringLiteral("/no/such/program"), QString::fromStdString(home().string()),
                                   QString::fromStdString(notExecutable.string())}) {
        QElapsedTimer clock;
        clock.start();
        const ShellResult r = QCoro::waitFor(Shell::run(program, {}, std::nullopt, {}, std::nullopt, neverEnds));
        EXPECT_EQ(r.status, -1) << program.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_EQ(r.message(), r.err.trimmed());
        EXPECT_LT(clock.elapsed(), hangMs) << "a failed launch must not wait for its time-out";
    }
}

// A bare name like sh is not searched for in PATH, so the launch fails with -1 even though /bin/sh
// exists.
TEST_F(Shell_, ExecutableIsNeverLookedUpInPath) {
    EXPECT_EQ(QCoro::waitFor(Shell::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("true")})).status,
              -1);
}

TEST_F(Shell_, InputIsDeliveredWholeThenEndOfFile) {
    // Builds about a megabyte of lines with a two-byte letter, more than a pipe buffer holds.
    // Writing all of it before reading any output would leave cat stuck on a full output pipe.
    QString megabyte;
    megabyte.reserve(1 << 20);
    for (int i = 0; megabyte.size() < (1 << 20); ++i)
        megabyte += QStringLiteral("line %1 ü\n").arg(i);
    const ShellResult echoed =
        QCoro::waitFor(Shell::run(QStringLiteral("/bin/cat"), {}, std::nullopt, {}, megabyte, 60));
    EXPECT_TRUE(echoed.ok());
    // The decoded output must equal the input exactly, so no byte was lost or split between
    // chunks.
    EXPECT_EQ(echoed.out, megabyte);

    // Without input the child reads end of file at once instead of waiting.
    const ShellResult empty =
        QCoro::waitFor(Shell::run(QStringLiteral("/bin/cat"), {}, std::nullopt, {}, std::nullopt, 60));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.out.isEmpty());
}

TEST_F(Shell_, DrainsLargeOutputOnBothStreams) {
    // Five million bytes go to each stream; a reader that drained only one would leave the child
    // blocked writing the other.
    const ShellResult r =
        sh(QStringLiteral("head -c 5000000 /dev/zero | tr '\\0' o; head -c 5000000 /dev/zero | tr '\\0' e >&2"), 60);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out.size(), 5'000'000);
    EXPECT_EQ(r.err.size(), 5'000'000);
    EXPECT_EQ(r.out.count(u'o'), 5'000'000);
}

TEST_F(Shell_, AnAnswerPastItsLimitEndsTheChildAndSaysSo) {
    // Given our fake gh writing 100,000 bytes of filler before its version line, we expect the
    // whole answer with a limit it meets exactly, and with one byte less no output, a non-zero
    // status and a sentence that says why; a writer without end is ended the same way.
    kit::FakeGitHub github = fakeGitHub();
    const QString program = QString::fromUtf8(FOLDWRIGHT_FAKE_GH);
    const auto version = [&](std::size_t limit) {
        return QCoro::waitFor(
            Shell::run(program, {QStringLiteral("--version")}, std::nullopt, {}, std::nullopt, neverEnds, limit));
    };
    // The filler comes before the version line, so the limit can be placed exactly at or just
    // below the full answer.
    github.failWhen({.args = {"--version"}, .exit = std::nullopt, .floodBytes = 100'000});
    const std::string line = "gh version 2.99.0 (fake)\n";
    // The line is 25 bytes, so whole is 100,025; the limit counts the raw bytes of stdout.
    const std::size_t whole = 100'000 + line.size();

    const ShellResult met = version(whole);
    EXPECT_TRUE(met.ok());
    EXPECT_EQ(met.outBytes.size(), whole);
    EXPECT_TRUE(met.out.endsWith(QString::fromStdString(line)));

    // One byte under the full answer drops all output rather than keeping a prefix. The message
    // names the limit in bytes, here 100,024.
    const ShellResult cut = version(whole - 1);
    EXPECT_NE(cut.status, 0);
    EXPECT_TRUE(cut.out.isEmpty());
    EXPECT_TRUE(cut.outBytes.empty());
    EXPECT_EQ(cut.message(), QStringLiteral("gh gave an answer larger than %1 bytes, far more than expected, so "
                                            "Foldwright stopped it.")
                                 .arg(whole - 1));

    github.clearFailures();
    // A flood of -1 makes the fake write without end. At the default limit the message says 32 MB
    // rather than a byte count.
    github.failWhen({.args = {"--version"}, .exit = std::nullopt, .floodBytes = -1});
    QElapsedTimer clock;
    clock.start();
    const ShellResult endless = version(Shell::defaultOutputLimit);
    EXPECT_LT(clock.elapsed(), hangMs);
    EXPECT_NE(endless.status, 0);
    EXPECT_EQ(endless.message(), QStringLiteral("gh gave an answer larger than 32 MB, far more than expected, so "
                                                "Foldwright stopped it."));
    // The fake records each call's pid. The last one must be dead, so reaching the limit ends the
    // child itself.
    EXPECT_TRUE(processGone(github.calls().back().entry["pid"].get<pid_t>()));
}

TEST_F(Shell_, TimeOutEndsAChildThatIgnoresTerminationAndItsGrandchildren) {
    const auto pidFile = root() / "grandchild.pid";
    // The shell ignores SIGTERM and saves the pid of a background sleep. Only ending the whole
    // group, with something stronger than SIGTERM for the shell, can stop both after the
    // half-second time-out.
    const QString script = QStringLiteral("trap '' TERM; sleep 3600 & echo $! > '%1'; echo started; sleep 3600; wait")
                               .arg(QString::fromStdString(pidFile.string()));
    QElapsedTimer clock;
    clock.start();
    const ShellResult r = sh(script, 0.5);
    EXPECT_LT(clock.elapsed(), hangMs) << "the time-out must end the whole group";
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.out, QStringLiteral("started\n")) << "output written before the time-out is kept";
    EXPECT_TRUE(r.timedOut);
    // The pid file is read only after run returns; the shell wrote it before echoing started,
    // which out shows it reached.
    const pid_t grandchild = std::stoi(kit::readFile(pidFile));
    EXPECT_TRUE(processGone(grandchild));
}

TEST_F(Shell_, AGrandchildHoldingThePipeOpenDoesNotHoldTheCall) {
    const auto pidFile = root() / "helper.pid";
    // The background sleep inherits stdout and keeps it open for an hour after the shell exits.
    // The call must return when the shell ends, not when the pipe closes.
    const QString script =
        QStringLiteral("sleep 3600 & echo $! > '%1'; echo done").arg(QString::fromStdString(pidFile.string()));
    QElapsedTimer clock;
    clock.start();
    const ShellResult r = sh(script, neverEnds);
    EXPECT_LT(clock.elapsed(), hangMs);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out, QStringLiteral("done\n"));
    ::kill(std::stoi(kit::readFile(pidFile)), SIGKILL);
}

TEST_F(Shell_, AChildThatNeverReadsItsInputStillTimesOut) {
    // 4 << 20 is 4,194,304 characters.
    const QString big(4 << 20, u'x'); // far more than a pipe holds
    QElapsedTimer clock;
    clock.start();
    const ShellResult r =
        QCoro::waitFor(Shell::run(QStringLiteral("/bin/sleep"), {QStringLiteral("3600")}, std::nullopt, {}, big, 0.5));
    EXPECT_LT(clock.elapsed(), hangMs);
    EXPECT_EQ(r.status, SIGTERM);
}

TEST_F(Shell_, RunsInTheGivenFolder) {
    // With home() as the folder, pwd's trimmed output must equal that path exactly.
    const ShellResult r = sh(QStringLiteral("pwd"), 30, std::nullopt, {}, home());
    EXPECT_EQ(r.trimmedOut().toStdString(), home().string());
}

TEST_F(Shell_, EnvironmentHasFixedEntriesRemovesRedirectionsAndLetsExtrasWin) {
    // Inherited values are set first, so the checks below can tell which are replaced, removed or
    // passed through.
    setEnv("FOLDWRIGHT_INHERITED", "kept as is");
    setEnv("PATH", "/somewhere/else");
    setEnv("LC_ALL", "de_DE.UTF-8");
    for (const char *name :
         {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES",
          "GIT_COMMON_DIR", "GIT_NAMESPACE", "GH_HOST", "GH_REPO", "LANGUAGE"})
        setEnv(name, "/elsewhere");
    setEnv("GIT_ASKPASS", "/usr/bin/ssh-askpass");

    // Fixed entries replace inherited ones: PATH becomes basePath and LC_ALL becomes C.UTF-8.
    // Prompts for git, gh and ssh are turned off, and GIT_ASKPASS stays present but empty.
    // Variables that redirect git or gh to another repository, index or host are removed, as is
    // LANGUAGE. Anything else passes through unchanged.
    const Shell::Environment env = Shell::environment();
    EXPECT_EQ(env.value("PATH"), QString::fromLatin1(Shell::basePath));
    EXPECT_EQ(QString::fromLatin1(Shell::basePath), "/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin");
    EXPECT_EQ(env.value("GIT_TERMINAL_PROMPT"), "0");
    EXPECT_EQ(env.value("GH_NO_UPDATE_NOTIFIER"), "1");
    EXPECT_EQ(env.value("GH_PROMPT_DISABLED"), "1");
    EXPECT_EQ(env.value("LC_ALL"), "C.UTF-8");
    EXPECT_EQ(env.value("SSH_ASKPASS_REQUIRE"), "never");
    EXPECT_TRUE(env.contains("GIT_ASKPASS"));
    EXPECT_EQ(env.value("GIT_ASKPASS"), "");
    EXPECT_EQ(env.value("FOLDWRIGHT_INHERITED"), "kept as is");
    for (const char *name :
         {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES",
          "GIT_COMMON_DIR", "GIT_NAMESPACE", "GH_HOST", "GH_REPO", "LANGUAGE"})
        EXPECT_FALSE(env.contains(name)) << name;

    // Extras given to environment() are applied last, so they win even over fixed entries such as
    // PATH and LC_ALL.
    const Shell::Environment extra =
        Shell::environment({{"PATH", "/mine"}, {"LC_ALL", "C"}, {"BROWSER", "/usr/bin/true"}});
    EXPECT_EQ(extra.value("PATH"), "/mine");
    EXPECT_EQ(extra.value("LC_ALL"), "C");
    EXPECT_EQ(extra.value("BROWSER"), "/usr/bin/true");

    // And the child really sees it.
    const ShellResult r = sh(QStringLiteral("echo \"$PATH|$LC_ALL|${GIT_DIR-unset}|$FOLDWRIGHT_INHERITED|$EXTRA\""), 30,
                             std::nullopt, {{"EXTRA", "yes"}});
    EXPECT_EQ(r.trimmedOut(),
              QStringLiteral("%1|C.UTF-8|unset|kept as is|yes").arg(QString::fromLatin1(Shell::basePath)));
}

TEST_F(Shell_, ManyRunsAtOnceAllFinish) {
    // All twelve tasks are created before the first is awaited, and each result must still carry
    // its own index.
    std::vector<QCoro::Task<ShellResult>> tasks;
    for (int i = 0; i < 12; ++i)
        tasks.push_back(
            Shell::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.2; echo %1").arg(i)}));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(QCoro::waitFor(std::move(tasks[i])).trimmedOut(), QString::number(i));
}

TEST_F(Shell_, ATimeOutEndsTheGroupEvenWhenTheChildItselfObeyed) {
    // The shell ends at SIGTERM; the grandchild ignores it and keeps the output pipe open.
    const auto pidFile = root() / "stubborn.pid";
    const QString script = QStringLiteral("(trap '' TERM; exec sleep 60) & echo $! > '%1'; echo started; sleep 60")
                               .arg(QString::fromStdString(pidFile.string()));
    const ShellResult r = sh(script, 0.5);
    // The status is SIGTERM because the shell obeyed, yet the grandchild that ignored it must
    // still be gone.
    EXPECT_EQ(r.status, SIGTERM);
    const pid_t grandchild = std::stoi(kit::readFile(pidFile));
    EXPECT_TRUE(processGone(grandchild));
}

TEST_F(Shell_, BytesThatAreNotUtf8ReachTheChildUnchanged) {
    // A valid UTF-8 letter is followed by bytes that are not valid UTF-8; both the environment and
    // an argument must carry them unchanged.
    const std::string bytes = "caf\xc3\xa9 \xff\xfe-\xc0\xaf end";
    setEnv("FOLDWRIGHT_BYTES", bytes);
    const ShellResult fromEnvironment = sh(QStringLiteral("printf '%s' \"$FOLDWRIGHT_BYTES\""));
    EXPECT_EQ(fromEnvironment.outBytes, bytes);

    const ShellResult fromArgument = QCoro::waitFor(
        Shell::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\""),
                                               QStringLiteral("sh"), ByteText::fromBytes(bytes)}));
    EXPECT_EQ(fromArgument.outBytes, bytes);
    // outBytes keeps the raw bytes, while out holds them decoded for display.
    EXPECT_EQ(fromArgument.out, QString::fromUtf8(bytes)) << "text for people shows the replacement character";
}
