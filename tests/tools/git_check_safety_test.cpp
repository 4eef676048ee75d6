// A status check and the background fetch run no program that the repository's own
// configuration names. Each row names a marker-writing program in one such place, checks the
// folder (fetching first), expects no mark and the right state, and then lets plain git do the
// same in a copy of the folder to show that the program would have run.

#include "kit/git_fixture.h"
#include "kit/web_server.h"
#include "tools/git.h"
#include "tools/git_sentences.h"
#include "tools/shell.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

using kit::git;
namespace fs = std::filesystem;

class CheckSafety;

namespace {

QCoro::Task<ShellResult> awaited(QFuture<ShellResult> future) {
    const ShellResult result = co_await future;
    co_return result;
}

/// git run off the main thread, so that the test's web server answers meanwhile.
ShellResult plainGit(const QStringList &args, const fs::path &folder, const Shell::Environment &env) {
    return QCoro::waitFor(awaited(
        QtConcurrent::run([=] { return Shell::runBlocking("/usr/bin/git", args, folder, env, std::nullopt, 60); })));
}

struct SafetyRow {
    const char *name;
    /// Names the program in the clone (and makes what would start it); the program's mark.
    std::function<std::string(CheckSafety &)> setup;
    LocalStatus expected;
    /// What plain git runs in the copy to show the program would run: "status" or "fetch".
    const char *plainCommand;
    friend void PrintTo(const SafetyRow &row, std::ostream *os) { *os << row.name; }
};

} // namespace

class CheckSafety : public kit::RepoTest, public ::testing::WithParamInterface<SafetyRow> {
public:
    void SetUp() override {
        RepoTest::SetUp();
        work = makeProject("acme", "site", home() / "Projects/site");
    }

    fs::path marks() const { return root() / "marks"; }
    /// A program that notes `mark` when it runs, and fails.
    std::string program(const std::string &mark) {
        const fs::path path = root() / "bin" / mark;
        kit::writeFile(path, "#!/bin/sh\necho " + mark + " >> '" + marks().string() + "'\nexit 1\n");
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
        return path.string();
    }
    void config(const QString &key, const std::string &value) {
        git(work, {"config", key, QString::fromStdString(value)});
    }
    /// README.md's file times no longer match the index: git must read it again.
    void touchReadme() {
        fs::last_write_time(work / "README.md", fs::last_write_time(work / "README.md") - std::chrono::hours(1));
    }
    /// Every file of the clone passes through the driver `evil`.
    void filterEverything() {
        commitFile(work, ".gitattributes", "* filter=evil\n", "attributes");
        git(work, {"push", "-q"});
        touchReadme();
    }
    /// A server whose every answer asks for a login; the clone fetches from it.
    void fetchFromALoginServer() {
        server.serve("/acme/site.git/info/refs?service=git-upload-pack", 401, "");
        config("remote.origin.url", server.address("/acme/site.git").toString().toStdString());
    }

    fs::path work;
    kit::WebServer server;

    using kit::RepoTest::commitFile;
    using kit::RepoTest::commitOnGitHub;
    using kit::RepoTest::makeGitHubRepo;
    using kit::TempHome::github;
    using kit::TempHome::home;
    using kit::TempHome::root;
    using kit::TempHome::setEnv;
};

TEST_P(CheckSafety, RunsNoProgramTheRepositoryNames) {
    const std::string mark = GetParam().setup(*this);
    const fs::path copy = root() / "copy";
    fs::copy(work, copy, fs::copy_options::recursive);

    const LocalStatus status = QCoro::waitFor(Git::status(work, true));
    EXPECT_EQ(status, GetParam().expected)
        << status.state.plainText().toStdString() << (status.offline ? " offline" : "");
    const std::string noted = kit::readFile(marks());
    EXPECT_EQ(noted.find(mark), std::string::npos) << noted;

    // Plain git, with the environment the app gives its children but no check settings (and an
    // event loop for the test's web server).
    const QString command = GetParam().plainCommand;
    const QStringList plain = command == "fetch" ? QStringList{"fetch", "-q", "origin"} : QStringList{"status"};
    Shell::Environment env = Shell::environment();
    env.remove("GIT_ASKPASS");
    (void)plainGit(plain, copy, env);
    EXPECT_NE(kit::readFile(marks()).find(mark), std::string::npos) << "the setup must start " << mark;
}

namespace {

LocalStatus fetched(RepoState state) { return LocalStatus{std::move(state), QString("main"), false}; }
LocalStatus offline(RepoState state) { return LocalStatus{std::move(state), QString("main"), true}; }

const SafetyRow rows[] = {
    {"FsMonitor",
     [](CheckSafety &t) {
         t.config("core.fsmonitor", t.program("fsmonitor"));
         t.touchReadme();
         return std::string("fsmonitor");
     },
     fetched(RepoState::upToDate()), "status"},
    {"CleanFilter",
     [](CheckSafety &t) {
         t.filterEverything();
         t.config("filter.evil.clean", t.program("clean"));
         t.config("filter.evil.required", "true");
         return std::string("clean");
     },
     fetched(RepoState::upToDate()), "status"},
    {"ProcessFilter",
     [](CheckSafety &t) {
         t.filterEverything();
         t.config("filter.evil.process", t.program("process"));
         return std::string("process");
     },
     fetched(RepoState::upToDate()), "status"},
    {"FilterInAnIncludedFileWithAnOddName",
     [](CheckSafety &t) {
         t.commitFile(t.work, ".gitattributes", "* filter=a=b.c\n", "attributes");
         git(t.work, {"push", "-q"});
         t.touchReadme();
         kit::writeFile(t.work / ".git/more/extra.config",
                        "[filter \"a=b.c\"]\n\tclean = \"" + t.program("included") + "\" # note\n");
         t.config("includeIf.onbranch:main.path", "more/extra.config");
         return std::string("included");
     },
     fetched(RepoState::upToDate()), "status"},
    {"ReferenceTransactionHook",
     [](CheckSafety &t) {
         t.commitOnGitHub("acme", "site", 1);
         fs::copy_file(t.program("hook"), t.work / ".git/hooks/reference-transaction");
         return std::string("hook");
     },
     fetched(RepoState::behind(1)), "fetch"},
    {"HooksPath",
     [](CheckSafety &t) {
         t.commitOnGitHub("acme", "site", 1);
         fs::create_directories(t.root() / "hooks");
         fs::copy_file(t.program("hookspath"), t.root() / "hooks/reference-transaction");
         t.config("core.hooksPath", (t.root() / "hooks").string());
         return std::string("hookspath");
     },
     fetched(RepoState::behind(1)), "fetch"},
    {"UploadPack",
     [](CheckSafety &t) {
         t.commitOnGitHub("acme", "site", 1);
         t.config("remote.origin.uploadpack", t.program("uploadpack"));
         return std::string("uploadpack");
     },
     fetched(RepoState::behind(1)), "fetch"},
    {"AlternateRefsCommand",
     [](CheckSafety &t) {
         t.commitOnGitHub("acme", "site", 1);
         kit::writeFile(t.work / ".git/objects/info/alternates",
                        (t.github() / "acme/site.git/objects").string() + "\n");
         t.config("core.alternateRefsCommand", t.program("alternates"));
         return std::string("alternates");
     },
     fetched(RepoState::behind(1)), "fetch"},
    {"SshCommand",
     [](CheckSafety &t) {
         // ssh goes the usual way: the person's GIT_SSH (here a program of the test's own).
         t.setEnv("GIT_SSH", t.program("the-persons-ssh"));
         t.config("remote.origin.url", "ssh://foldwright.invalid/acme/site");
         t.config("core.sshCommand", t.program("sshcommand"));
         return std::string("sshcommand");
     },
     offline(RepoState::upToDate()), "fetch"},
    {"CredentialHelpers",
     [](CheckSafety &t) {
         t.fetchFromALoginServer();
         t.config("credential.helper", t.program("helper"));
         t.config("credential.http://127.0.0.1.helper", t.program("helper-for-the-address"));
         return std::string("helper");
     },
     offline(RepoState::upToDate()), "fetch"},
    {"AskPass",
     [](CheckSafety &t) {
         t.fetchFromALoginServer();
         t.config("core.askPass", t.program("askpass"));
         return std::string("askpass");
     },
     offline(RepoState::upToDate()), "fetch"},
    {"GitProxy",
     [](CheckSafety &t) {
         t.config("remote.origin.url", "git://127.0.0.1:1/acme/site");
         t.config("core.gitProxy", t.program("proxy"));
         return std::string("proxy");
     },
     offline(RepoState::upToDate()), "fetch"},
    {"ExtAddress",
     [](CheckSafety &t) {
         t.config("protocol.ext.allow", "always");
         t.config("remote.origin.url", "ext::" + t.program("ext") + " %S");
         return std::string("ext");
     },
     offline(RepoState::upToDate()), "fetch"},
    {"APartialClonesLazyFetch",
     [](CheckSafety &t) {
         // The staged rename needs a blob this partial clone never fetched: git would fetch it
         // from the promisor remote with the upload-pack program the configuration names.
         t.commitOnGitHub("acme", "site", 1, "README.md");
         const fs::path bare = t.github() / "acme/site.git";
         git(bare, {"config", "uploadpack.allowFilter", "true"});
         git(t.home() / "Projects", {"-c", "protocol.file.allow=always", "clone", "-q", "--filter=blob:none",
                                     "https://github.com/acme/site", "lazy"});
         t.work = t.home() / "Projects/lazy";
         const QString first = QString::fromStdString(git(t.work, {"rev-parse", "HEAD~1:README.md"}));
         git(t.work, {"rm", "-q", "--cached", "README.md"});
         git(t.work, {"update-index", "--add", "--cacheinfo", "100644," + first + ",READ-ME.md"});
         t.config("remote.origin.url", bare.string());
         t.config("remote.origin.uploadpack", t.program("lazy"));
         return std::string("lazy");
     },
     LocalStatus{RepoState::noUpstream(0), std::nullopt, false}, "status"},
    {"ASubmodulesOwnConfiguration",
     [](CheckSafety &t) {
         t.makeGitHubRepo("acme", "part");
         git(t.work,
             {"-c", "protocol.file.allow=always", "submodule", "add", "-q", "https://github.com/acme/part", "part"});
         git(t.work, {"commit", "-qm", "part"});
         git(t.work, {"push", "-q"});
         git(t.work / "part", {"config", "core.fsmonitor", QString::fromStdString(t.program("inner"))});
         kit::writeFile(t.work / "part/new.txt", "inside\n");
         return std::string("inner");
     },
     // Looked at inside too, with the part's own programs off.
     fetched(RepoState::attention(GitSentences::changesInside(1, {"part"}))), "status"},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Programs, CheckSafety, ::testing::ValuesIn(rows),
                         [](const auto &info) { return std::string(info.param.name); });
