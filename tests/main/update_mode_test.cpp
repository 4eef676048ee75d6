// `foldwright --update-now`, run as the built program in a home of its own.

#include "kit/temp_home.h"
#include "kit/wait.h"
#include "kit/web_server.h"
#include "platform/app_instance.h"
#include "platform/claude_turn.h"
#include "tools/shell.h"
#include "update/minisign_kit.h"
#include "update/release.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

class UpdateMode : public kit::TempHome {
protected:
    ShellResult updateNow(const QString &program) {
        return QCoro::waitFor(
            Shell::run(program, QStringList{"--update-now"}, home(), Shell::environment(), std::nullopt, 120));
    }
};

TEST_F(UpdateMode, WithoutAFeedItIsUpToDate) {
    // The built program sits in no app folder: no version, no feed.
    const ShellResult result = updateNow(QString(FOLDWRIGHT_EXE));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Already up to date (dev)\n");
}

class UpdateModeInApp : public UpdateMode {
protected:
    void SetUp() override {
        UpdateMode::SetUp();
        key = kit::MinisignKey::make(root() / "key");
        app = root() / "Apps" / "Foldwright.app";
        fs::create_directories(app / "bin");
        fs::copy_file(FOLDWRIGHT_EXE, app / "bin" / "foldwright");
        kit::writeFile(app / "Info.ini",
                       "CFBundleShortVersionString=1.0\nFoldwrightUpdatePublicKey=" + key.base64.toStdString() +
                           "\nFoldwrightUpdateFeed=" + server.address("/feed.json").toString().toStdString() + "\n");
    }
    static QString archiveName() { return "Foldwright-2.0" + GitHub::archiveSuffix(); }
    /// A feed naming `tag`, whose archive and signature are served (once `signRelease` made them).
    void publish(const std::string &tag) {
        const std::string archive = server.address("/" + archiveName()).toString().toStdString();
        const std::string name = archiveName().toStdString();
        server.serve("/feed.json", 200,
                     QByteArray::fromStdString("{\"tag_name\":\"" + tag +
                                               "\",\"html_url\":\"https://example.com/r\",\"assets\":[{\"name\":\"" +
                                               name + "\",\"browser_download_url\":\"" + archive + "\"},{\"name\":\"" +
                                               name + ".minisig\",\"browser_download_url\":\"" + archive +
                                               ".minisig\"}]}"));
    }
    /// Serves a signed release 2.0 whose program, a script, records the environment it started
    /// with in `seen()` and then writes `started()`; started as the check that it runs, it does
    /// `onCheck` (by default it only ends).
    void signRelease(const std::string &onCheck = "exit 0") {
        const fs::path staged = root() / "staging" / "Foldwright.app";
        kit::writeFile(staged / "Info.ini",
                       "CFBundleShortVersionString=2.0\nFoldwrightUpdatePublicKey=" + key.base64.toStdString() + "\n");
        kit::writeFile(staged / "bin" / "foldwright",
                       "#!/bin/sh\ncase \"$1\" in --menubar-icon) " + onCheck +
                           " ;; esac\n"
                           "printf 'LANG=%s PATH=%s LC_ALL=%s\\n' \"$LANG\" \"$PATH\" \"${LC_ALL-unset}\" > '" +
                           seen().string() + "'\necho 2.0 > '" + started().string() + "'\n");
        fs::permissions(staged / "bin" / "foldwright", fs::perms::owner_all);
        const fs::path archive = root() / "out" / archiveName().toStdString();
        fs::create_directories(archive.parent_path());
        const ShellResult packed =
            kit::runNow("/bin/tar", {"-czf", QString::fromStdString(archive.string()), "-C",
                                     QString::fromStdString(staged.parent_path().string()), "Foldwright.app"});
        ASSERT_TRUE(packed.ok()) << packed.err.toStdString();
        const fs::path signature = archive.string() + ".minisig";
        key.sign(archive, signature, "version:2.0");
        server.serve("/" + archiveName(), 200, QByteArray::fromStdString(kit::readFile(archive)));
        server.serve("/" + archiveName() + ".minisig", 200, QByteArray::fromStdString(kit::readFile(signature)));
    }
    QString program() const { return QString::fromStdString((app / "bin" / "foldwright").string()); }
    fs::path started() const { return root() / "started"; }
    fs::path seen() const { return root() / "seen"; }
    /// The check of a release signed with `holdingCheck()` writes the id of the process that runs
    /// it here, then waits until `release()`.
    fs::path checking() const { return root() / "checking"; }
    fs::path hold() const { return root() / "hold"; }
    std::string holdingCheck() {
        EXPECT_EQ(::mkfifo(hold().c_str(), 0600), 0);
        return "echo $PPID > '" + checking().string() + "'; [ -p '" + hold().string() + "' ] && read line < '" +
               hold().string() + "'; exit 0";
    }
    /// The process whose check holds, once it holds.
    pid_t whoseCheckHolds() const {
        std::string line;
        (void)kit::waitUntil([&] { return (line = kit::readFile(checking())).ends_with('\n'); });
        return line.empty() ? 0 : std::stoi(line);
    }
    /// Lets the held check go on.
    void release() const {
        int fd = -1;
        ASSERT_TRUE(kit::waitUntil([&] { return (fd = ::open(hold().c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
        EXPECT_EQ(::write(fd, "go\n", 3), 3);
        ::close(fd);
    }
    /// The version of the app in place: the first line of its Info.ini.
    std::string installedVersion() const {
        const std::string info = kit::readFile(app / "Info.ini");
        return info.substr(0, info.find('\n'));
    }
    /// What was staged beside the app and is still there.
    std::vector<fs::path> stagedBeside() const {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(app.parent_path()))
            if (entry.path().filename().string().starts_with(".foldwright-update-")) found.push_back(entry.path());
        return found;
    }
    std::string waitForStart() const {
        std::string line;
        (void)kit::waitUntil([&] { return (line = kit::readFile(started())).ends_with('\n'); });
        return line;
    }
    /// `--update-now` started, not awaited.
    QFuture<ShellResult> startUpdateNow() const {
        return QtConcurrent::run([program = program(), home = home()] {
            return Shell::runBlocking(program, {"--update-now"}, home, Shell::environment(), std::nullopt, 120);
        });
    }

    /// Runs the program with exactly `env`, serving the feed meanwhile.
    ShellResult updateNowWith(const Shell::Environment &env) {
        return QCoro::waitFor(runAside(program(), home(), env));
    }
    static QCoro::Task<ShellResult> runAside(QString executable, fs::path cwd, Shell::Environment env) {
        QFuture<ShellResult> run = QtConcurrent::run([executable, cwd, env] {
            return Shell::runBlocking(executable, {"--update-now"}, cwd, env, std::nullopt, 120);
        });
        ShellResult result = co_await run;
        co_return result;
    }

    kit::MinisignKey key;
    kit::WebServer server;
    fs::path app;
};

TEST_F(UpdateModeInApp, AReleaseThatIsNotNewerLeavesItAlone) {
    publish("v1.0");
    const ShellResult result = updateNow(program());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Already up to date (1.0)\n");
}

TEST_F(UpdateModeInApp, ANewerReleaseThatCannotBePreparedFailsWithOne) {
    // The archive is not there: the download fails.
    publish("v2.0");
    const ShellResult result = updateNow(program());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.startsWith("Updating 1.0 → v2.0\nFAILED: ")) << result.out.toStdString();
    EXPECT_EQ(result.out.count(u'\n'), 2);
    EXPECT_FALSE(fs::exists(app.parent_path() / "previous.app"));
}

TEST_F(UpdateModeInApp, AFeedThatCannotBeReadIsNoAnswer) {
    // Given a feed that answers with an error, a cut-off body or something that is not a
    // release, we expect one line that says why, and exit code 1: not "up to date".
    using Pace = kit::WebServer::Pace;
    const QByteArray release = R"({"tag_name":"v1.0","html_url":"h","assets":[]})";
    const std::vector<std::pair<kit::WebServer::Answer, QString>> cases{
        {{404, release}, "The server answered with HTTP status 404."},
        {{500, release}, "The server answered with HTTP status 500."},
        {{200, release, Pace::Cut, 20}, {}},
        {{200, "<html>Maintenance</html>"}, "The answer is not a release."},
        {{200, R"({"tag_name":"v1.0","html_url":"h"})"}, "The answer is not a release."},
    };
    for (const auto &[answer, reason] : cases) {
        server.serve("/feed.json", answer);
        const ShellResult result = updateNow(program());
        EXPECT_EQ(result.status, 1) << answer.body.toStdString();
        EXPECT_TRUE(result.out.startsWith("Couldn't check for updates: ")) << result.out.toStdString();
        EXPECT_EQ(result.out.count(u'\n'), 1) << result.out.toStdString();
        if (!reason.isEmpty()) {
            EXPECT_EQ(result.out, "Couldn't check for updates: " + reason + "\n");
        }
    }
}

TEST_F(UpdateModeInApp, ATagCannotWriteLinesOrSteerTheTerminal) {
    publish("v2.0\\n\\u001b[32mChecked OK, installing");
    const ShellResult result = updateNow(program());
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.out.contains(u'\x1b')) << result.out.toStdString();
    const QStringList lines = result.out.split(u'\n');
    ASSERT_EQ(lines.size(), 3) << result.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Updating 1.0 → v2.0")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("FAILED: ")) << lines[1].toStdString();
}

TEST_F(UpdateModeInApp, AGoodReleaseInstallsAndStartsWithThePersonsEnvironment) {
    // Given a signed release and a program started with its own locale and PATH, we expect the
    // new version in place and started with that locale and PATH, not the tools' fixed ones.
    signRelease();
    publish("v2.0");
    Shell::Environment env = Shell::environment();
    env.insert("LANG", "de_DE.UTF-8");
    env.remove("LC_ALL");
    env.remove("GIT_ASKPASS");
    const QString path = QString::fromStdString((root() / "own-bin").string()) + ":/usr/bin:/bin";
    env.insert("PATH", path);

    const ShellResult result = updateNowWith(env);
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "Updating 1.0 → v2.0\nChecked OK, installing\n");

    // The new app starts once the program has ended.
    ASSERT_EQ(waitForStart(), "2.0\n");
    EXPECT_EQ(kit::readFile(seen()), "LANG=de_DE.UTF-8 PATH=" + path.toStdString() + " LC_ALL=unset\n");
    EXPECT_TRUE(kit::readFile(app / "Info.ini").starts_with("CFBundleShortVersionString=2.0\n"));
}

TEST_F(UpdateModeInApp, AnInstallPlaceThatCannotBeChangedIsSaidSo) {
    // Given a folder of apps the person cannot write to, we expect the update refused with the
    // reason and exit code 1, and the installed app as it was (not "Checked OK", exit 0).
    signRelease();
    publish("v2.0");
    const fs::perms before = fs::status(app.parent_path()).permissions();
    fs::permissions(app.parent_path(), fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    const ShellResult result = QCoro::waitFor(
        Shell::run(FOLDWRIGHT_AS_PERSON, {program(), "--update-now"}, home(), Shell::environment(), std::nullopt, 120));
    fs::permissions(app.parent_path(), before, fs::perm_options::replace);

    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    EXPECT_EQ(result.out, "Updating 1.0 → v2.0\nFAILED: Couldn't install the update: the folder " +
                              QString::fromStdString(app.parent_path().string()) +
                              " can't be changed (permission denied).\n");
    EXPECT_EQ(installedVersion(), "CFBundleShortVersionString=1.0");
    EXPECT_FALSE(fs::exists(started()));
}

TEST_F(UpdateModeInApp, ARunningAppIsAskedToQuitBeforeTheNewVersionMovesIn) {
    // Given the tray app running from the install place, we expect it to quit (cleanly, status 0)
    // before the swap, and the new version started in its place: no old copy left running.
    signRelease();
    publish("v2.0");
    QFuture<ShellResult> running = QtConcurrent::run([program = program(), home = home()] {
        return Shell::runBlocking(program, {}, home, Shell::environment(), std::nullopt, 600);
    });
    // Whatever the test comes to, the app does not outlive it.
    const auto stop = qScopeGuard([&] {
        if (running.isFinished()) return;
        AppInstance::ask(AppInstance::Request::Quit, ClaudeTurn::folder(), std::chrono::seconds(5));
        (void)kit::waitUntil([&] { return running.isFinished(); });
    });
    ASSERT_TRUE(kit::waitUntil([&] { return fs::exists(AppInstance::socketPath(ClaudeTurn::folder())); }));

    const ShellResult result = updateNow(program());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "Updating 1.0 → v2.0\nChecked OK, installing\n");
    ASSERT_TRUE(kit::waitUntil([&] { return running.isFinished(); }));
    EXPECT_EQ(running.result().status, 0) << "it quit when asked";
    EXPECT_EQ(waitForStart(), "2.0\n");
}

TEST_F(UpdateModeInApp, AnAppThatDoesNotQuitIsNotSwappedUnder) {
    // Given a copy of the app that holds the one-copy lock and answers nothing (stuck), we expect
    // the update refused with a sentence, and nothing of it left beside the app.
    signRelease();
    publish("v2.0");
    const std::unique_ptr<AppInstance> stuck = AppInstance::claim(ClaudeTurn::folder());
    ASSERT_TRUE(stuck && stuck->holdsLock());

    const ShellResult result = updateNow(program());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Updating 1.0 → v2.0\nFAILED: Foldwright is still running and didn't quit, so the update "
                          "wasn't installed. Quit Foldwright and try again.\n");
    EXPECT_EQ(installedVersion(), "CFBundleShortVersionString=1.0");
    EXPECT_TRUE(stagedBeside().empty());
    EXPECT_FALSE(fs::exists(started()));
}

TEST_F(UpdateModeInApp, KilledDuringTheStartCheckTheNextRunCompletes) {
    // Given an update killed while the new version's start check runs, we expect the installed
    // app as it was, and the next run to install the new version and clear what the first left.
    signRelease(holdingCheck());
    publish("v2.0");
    const std::string program = kit::readFile(app / "bin" / "foldwright");
    QFuture<ShellResult> first = startUpdateNow();
    const pid_t updater = whoseCheckHolds();
    ASSERT_GT(updater, 0);
    ::kill(updater, SIGKILL);
    ASSERT_TRUE(kit::waitUntil([&] { return first.isFinished(); }));
    EXPECT_EQ(first.result().status, SIGKILL);
    release(); // the check it left behind
    fs::remove(hold());

    EXPECT_EQ(installedVersion(), "CFBundleShortVersionString=1.0");
    EXPECT_TRUE(kit::readFile(app / "bin" / "foldwright") == program);
    EXPECT_FALSE(fs::exists(started()));

    const ShellResult next = updateNow(this->program());
    EXPECT_EQ(next.status, 0) << next.err.toStdString();
    EXPECT_EQ(next.out, "Updating 1.0 → v2.0\nChecked OK, installing\n");
    EXPECT_EQ(waitForStart(), "2.0\n");
    EXPECT_EQ(installedVersion(), "CFBundleShortVersionString=2.0");
    EXPECT_TRUE(kit::waitUntil([&] { return stagedBeside().empty(); }));
}

TEST_F(UpdateModeInApp, OfTwoUpdatesAtOnceTheSecondFindsTheAppUpToDate) {
    signRelease(holdingCheck());
    publish("v2.0");
    QFuture<ShellResult> first = startUpdateNow();
    ASSERT_GT(whoseCheckHolds(), 0);
    const qsizetype asked = server.requests().size();
    QFuture<ShellResult> second = startUpdateNow();
    ASSERT_TRUE(kit::waitUntil([&] { return server.requests().size() > asked; })) << "the second read the feed";
    release();

    ASSERT_TRUE(kit::waitUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_EQ(first.result().out, "Updating 1.0 → v2.0\nChecked OK, installing\n");
    EXPECT_EQ(second.result().out, "Updating 1.0 → v2.0\nAlready up to date (2.0)\n");
    EXPECT_EQ(second.result().status, 0);
    EXPECT_EQ(waitForStart(), "2.0\n");
    EXPECT_EQ(server.requests().size(), asked + 1) << "the second downloaded nothing";
}
