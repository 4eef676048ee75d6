// `foldwright --status`, run as the built program in a home of its own, against the fake GitHub
// tool and bare repositories.

#include "kit/file_access.h"
#include "kit/git_fixture.h"
#include "main/status_mode.h"
#include "platform/computer_name.h"
#include "store/application.h"
#include "store/store.h"
#include "tools/github_owner.h"
#include "tools/shell.h"

#include <QCoreApplication>

#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class StatusMode : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        github = fakeGitHub();
    }

    fs::path docs() const { return home() / "Documents"; }

    ShellResult status(const QStringList &options = {}, const Shell::Environment &extra = {}) {
        QStringList args{"--status"};
        args << options;
        return kit::runBlocking(QString(FOLDWRIGHT_EXE), args, home(), Shell::environment(extra), std::nullopt, 120);
    }

    /// The settings row's line: its path is this test's home, cut to 30 characters.
    std::string settingsLine() const {
        const QString path = QString::fromStdString((home() / ".foldwright-claude").string());
        return "HERE  " + path.leftJustified(30, u' ', true).toStdString() + " foldwright-claude      notOnMac\n";
    }

    kit::FakeGitHub github{{}, {}};
};

/// An owner with a project in every state this report can show.
class StatusReport : public StatusMode {
protected:
    void SetUp() override {
        StatusMode::SetUp();
        installFakeGh();
        github.signIn("alice", 5);
        GitHub::setOwner(QString("acme"));
        fromTemplate("status-report", [this] { makeProjects(); });
    }

    void makeProjects() {
        for (const char *name : {"site", "blog", "notes", "shop", "draft", "merge", "web", "client-api-service-v22",
                                 "p2", "p10", "archive-tool", "mobile"})
            makeGitHubRepo("acme", name);
        makeGitHubRepo("acme", "old", false, true);
        kit::GitHubRepoOptions manifest;
        manifest.files = {{"projects.json", "{\"projects\":{\"mobile\":\"Apps/mobile\"},\"version\":1}"}};
        github.addRepo("acme", "foldwright-sync", manifest);

        cloneFromGitHub("acme", "site", docs() / "site");
        cloneFromGitHub("acme", "blog", docs() / "blog");
        commitOnGitHub("acme", "blog");
        kit::writeFile(cloneFromGitHub("acme", "notes", docs() / "notes") / "todo.txt", "milk\n");
        kit::writeFile(cloneFromGitHub("acme", "shop", docs() / "shop") / "price.txt", "3\n");
        commitOnGitHub("acme", "shop");
        kit::git(cloneFromGitHub("acme", "draft", docs() / "draft"), {"checkout", "--quiet", "-b", "local-only"});
        const fs::path merge = cloneFromGitHub("acme", "merge", docs() / "merge");
        kit::writeFile(merge / ".git" / "MERGE_HEAD", kit::git(merge, {"rev-parse", "HEAD"}) + "\n");
        cloneFromGitHub("acme", "web", docs() / "Clients" / "web");
        cloneFromGitHub("acme", "client-api-service-v22", docs() / "Clients" / "api");
        cloneFromGitHub("acme", "p2", docs() / "p2");
        cloneFromGitHub("acme", "p10", docs() / "p10");
        cloneFromGitHub("acme", "archive-tool", docs() / "Archive" / "very-long-folder-name-for-tests");
        cloneFromGitHub("acme", "old", docs() / "old");
    }

    const std::string half = "attention(\"A merge was left half-done. Open this project in Claude to finish it.\")";
};

TEST_F(StatusReport, OnlineItFetchesAndRecordsTheLocations) {
    const ShellResult r = status();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.toStdString(),
              "Signed in: signedIn(\"alice\")\n"
              "GitHub reachable\n"
              "\n"
              "Projects live in: acme\n" +
                  settingsLine() +
                  "      Apps/mobile                    mobile                 notOnMac\n"
                  "HERE  Archive/very-long-folder-name- archive-tool           upToDate [main]\n"
                  "HERE  blog                           blog                   behind(1) [main]\n"
                  "HERE  Clients/api                    client-api-service-v22 upToDate [main]\n"
                  "HERE  Clients/web                    web                    upToDate [main]\n"
                  "HERE  draft                          draft                  noUpstream(files: 0) [local-only]\n"
                  "HERE  merge                          merge                  " +
                  half +
                  "\n"
                  "HERE  notes                          notes                  unsaved(files: 1, commits: 0) [main]\n"
                  "HERE  p2                             p2                     upToDate [main]\n"
                  "HERE  p10                            p10                    upToDate [main]\n"
                  "HERE  shop                           shop                   both(behind: 1, files: 1, commits: 0) "
                  "[main]\n"
                  "HERE  site                           site                   upToDate [main]\n"
                  "\n"
                  "Needs action: 4\n");

    const std::string mac = ComputerName::name().value_or("another computer").toStdString();
    EXPECT_EQ(kit::git(github.repoPath("acme", "foldwright-sync"), {"log", "-1", "--format=%s"}),
              "Add archive-tool, blog, client-api-service-v22, draft, merge, notes, p10, p2, shop, site, web (from " +
                  mac + ")");
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"),
              "{\n"
              "  \"projects\": {\n"
              "    \"archive-tool\": \"Archive/very-long-folder-name-for-tests\",\n"
              "    \"blog\": \"blog\",\n"
              "    \"client-api-service-v22\": \"Clients/api\",\n"
              "    \"draft\": \"draft\",\n"
              "    \"merge\": \"merge\",\n"
              "    \"mobile\": \"Apps/mobile\",\n"
              "    \"notes\": \"notes\",\n"
              "    \"p10\": \"p10\",\n"
              "    \"p2\": \"p2\",\n"
              "    \"shop\": \"shop\",\n"
              "    \"site\": \"site\",\n"
              "    \"web\": \"Clients/web\"\n"
              "  },\n"
              "  \"version\": 1\n"
              "}");
}

TEST_F(StatusReport, WithoutFetchingGitHubsNewerChangesAreNotSeen) {
    const ShellResult r = status({"--no-fetch"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.toStdString(),
              "Signed in: signedIn(\"alice\")\n"
              "GitHub reachable\n"
              "\n"
              "Projects live in: acme\n" +
                  settingsLine() +
                  "      Apps/mobile                    mobile                 notOnMac\n"
                  "HERE  Archive/very-long-folder-name- archive-tool           upToDate [main]\n"
                  "HERE  blog                           blog                   upToDate [main]\n"
                  "HERE  Clients/api                    client-api-service-v22 upToDate [main]\n"
                  "HERE  Clients/web                    web                    upToDate [main]\n"
                  "HERE  draft                          draft                  noUpstream(files: 0) [local-only]\n"
                  "HERE  merge                          merge                  " +
                  half +
                  "\n"
                  "HERE  notes                          notes                  unsaved(files: 1, commits: 0) [main]\n"
                  "HERE  p2                             p2                     upToDate [main]\n"
                  "HERE  p10                            p10                    upToDate [main]\n"
                  "HERE  shop                           shop                   unsaved(files: 1, commits: 0) [main]\n"
                  "HERE  site                           site                   upToDate [main]\n"
                  "\n"
                  "Needs action: 3\n");
}

TEST_F(StatusReport, OfflineItListsTheScanWithTheNotice) {
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 1, .err = "HTTP 502: Bad Gateway"});
    const ShellResult r = status();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.toStdString(),
              "Signed in: signedIn(\"alice\")\n"
              "Can't reach GitHub right now. Showing what's on this computer.\n"
              "\n"
              "Projects live in: acme\n" +
                  settingsLine() +
                  "HERE  Archive/very-long-folder-name- archive-tool           upToDate [main]\n"
                  "HERE  blog                           blog                   upToDate [main]\n"
                  "HERE  Clients/api                    client-api-service-v22 upToDate [main]\n"
                  "HERE  Clients/web                    web                    upToDate [main]\n"
                  "HERE  draft                          draft                  noUpstream(files: 0) [local-only]\n"
                  "HERE  merge                          merge                  " +
                  half +
                  "\n"
                  "HERE  notes                          notes                  unsaved(files: 1, commits: 0) [main]\n"
                  "HERE  old                            old                    upToDate [main]\n"
                  "HERE  p2                             p2                     upToDate [main]\n"
                  "HERE  p10                            p10                    upToDate [main]\n"
                  "HERE  shop                           shop                   unsaved(files: 1, commits: 0) [main]\n"
                  "HERE  site                           site                   upToDate [main]\n"
                  "\n"
                  "Needs action: 3\n");
    EXPECT_EQ(github.commitCount("acme", "foldwright-sync"), 1) << "nothing recorded offline";
}

TEST_F(StatusMode, SignedOutWithoutAnOwnerAndWithoutTheGitHubTool) {
    GitHub::setOwner(QString("acme"));
    makeProject("acme", "site", docs() / "site");
    const std::string signedOut =
        "Signed in: signedOut\nGitHub reachable\n\nProjects live in: acme\n\nNeeds action: 0\n";

    // A gh on the program's PATH that records its calls is never run: the program looks for gh
    // only where the test kit said, and there is none.
    const fs::path machine = root() / "machine-bin", log = root() / "machine-gh.log";
    kit::writeFile(machine / "gh", "#!/bin/sh\necho \"$*\" >> '" + log.string() + "'\n");
    fs::permissions(machine / "gh", fs::perms(0755));
    const QString path = QString::fromStdString(machine.string()) + ":" + Shell::basePath;
    const ShellResult noTool = status({}, {{"PATH", path}});
    EXPECT_EQ(noTool.status, 0);
    EXPECT_EQ(noTool.out.toStdString(),
              "Signed in: signedOut\nFoldwright needs the GitHub CLI (gh), and it isn't installed. Install the \"gh\" "
              "package with your system's software installer (sudo apt install gh).\n\nProjects live in: acme\n\n"
              "Needs action: 0\n")
        << "no gh anywhere reads as signed out, and says what to install";
    EXPECT_FALSE(fs::exists(log)) << kit::readFile(log);

    installFakeGh();
    const ShellResult out = status();
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out.toStdString(), signedOut);

    // Ubuntu 22.04's gh 2.4 logs in but has no `auth token`: signed out, and the report says why.
    github.signIn("alice");
    github.setVersion("2.4.0");
    EXPECT_EQ(status().out.toStdString(),
              "Signed in: signedOut\nThe GitHub CLI (gh) on this computer is too old (version 2.4.0). Foldwright needs "
              "2.17 or newer.\n\nProjects live in: acme\n\nNeeds action: 0\n");
    github.setVersion("2.23.0");

    github.signIn("alice");
    github.setOrgs({"acme", "tools-team"});
    GitHub::setOwner(std::nullopt);
    const ShellResult choose = status({"--no-fetch"});
    EXPECT_EQ(choose.status, 0);
    EXPECT_EQ(choose.out.toStdString(), "Signed in: signedIn(\"alice\")\n"
                                        "GitHub reachable\n"
                                        "\n"
                                        "Choose where projects live: alice (own account), acme, tools-team\n"
                                        "\n"
                                        "Needs action: 0\n");
}

} // namespace

TEST_F(StatusReport, LooseFoldersFollowTheReportWithTheirSizeAndRepositoryName) {
    kit::writeFile(docs() / "Rough Sketches" / "idea.txt", "an idea\n");
    const ShellResult r = status();
    EXPECT_EQ(r.status, 0);
    const QStringList lines = r.out.split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 3], "Needs action: 4") << "the report comes first";
    const QString loose = lines[lines.size() - 2];
    EXPECT_TRUE(loose.startsWith("NOT ON GITHUB  Rough Sketches  ")) << loose.toStdString();
    EXPECT_TRUE(loose.endsWith(" KB  → rough-sketches")) << loose.toStdString();
    EXPECT_EQ(lines.last(), "");
}

namespace {

struct FolderCase {
    const char *name;
    /// Puts what stands where the projects folder should be.
    std::function<void(const fs::path &docs)> make;
    const char *why;
    bool needsFileModes = false;
};

class UnlistableFolder : public StatusMode, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(UnlistableFolder, TheNoticeNamesTheFolderAndSaysWhy) {
    // Given a projects folder that is there but cannot be listed, we expect the notice to name
    // it and say why, in place of "GitHub reachable".
    const FolderCase &c = GetParam();
    if (c.needsFileModes && kit::readsEveryFile()) GTEST_SKIP() << "this process reads every folder";
    installFakeGh();
    github.signIn("alice", 5);
    GitHub::setOwner(QString("acme"));
    makeGitHubRepo("acme", "site");
    c.make(docs());

    const ShellResult r = status({"--no-fetch"});
    std::error_code ec;
    fs::permissions(docs(), fs::perms::owner_all, fs::perm_options::add, ec);
    EXPECT_EQ(r.status, 0);
    const QStringList lines = r.out.split(u'\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1].toStdString(), std::string("Foldwright can't look inside your projects folder ~/Documents (") +
                                          c.why + "), so it can't tell which projects are on this computer.");
    EXPECT_TRUE(r.out.contains("      site                           site                   notOnMac\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnlistableFolder,
    ::testing::Values(
        FolderCase{"PlainFile", [](const fs::path &d) { kit::writeFile(d, "not a folder\n"); }, "it is not a folder"},
        FolderCase{"LinkLoop", [](const fs::path &d) { fs::create_symlink(d, d); }, "its links lead round in a circle"},
        FolderCase{"LinkToNothing", [](const fs::path &d) { fs::create_symlink(d.parent_path() / "gone", d); },
                   "it is not there"},
        FolderCase{"NoPermission",
                   [](const fs::path &d) {
                       fs::create_directories(d / "site");
                       fs::permissions(d, fs::perms::none);
                   },
                   "permission denied", true}),
    [](const ::testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

TEST_F(StatusMode, NamesFromOutsideAreEscapedOneLineARowAndNoAddressIsPrinted) {
    // Given folder names holding a line feed, ESC and a tab, a repository named like the
    // Claude-settings row's old key, and clones whose origin carries a user name or a token, we
    // expect one report line per row with every control character written out, each of these
    // clones checked like any other, and the token nowhere in the output.
    installFakeGh();
    github.signIn("alice", 5);
    GitHub::setOwner(QString("acme"));
    for (const char *name : {"lines", "colour", "tabbed", "__claude-settings", "user-repo", "token-repo"})
        makeGitHubRepo("acme", name);
    cloneFromGitHub("acme", "lines", docs() / "two\nlines");
    cloneFromGitHub("acme", "colour", docs() / "red\x1b[31mtext");
    cloneFromGitHub("acme", "tabbed", docs() / "tab\there");
    cloneFromGitHub("acme", "__claude-settings", docs() / "notes");
    const fs::path user = cloneFromGitHub("acme", "user-repo", docs() / "user");
    const fs::path token = cloneFromGitHub("acme", "token-repo", docs() / "token");
    kit::git(user, {"remote", "set-url", "origin", "https://ann@github.com/acme/user-repo.git"});
    kit::git(token, {"remote", "set-url", "origin", "https://ann:SECRET-TOKEN-42@github.com/acme/token-repo"});
    for (const char *prefix : {"https://ann@github.com/", "https://ann:SECRET-TOKEN-42@github.com/"})
        kit::git(home(), {"config", "--global", "--add",
                          QString::fromStdString("url.file://" + TempHome::github().string() + "/.insteadOf"), prefix});
    kit::writeFile(docs() / "loose\x1b]0;title\x07" / "idea.txt", "an idea\n");

    const ShellResult r = status();
    EXPECT_EQ(r.status, 0);
    const std::string out = r.out.toStdString();
    EXPECT_EQ(out.find("SECRET-TOKEN"), std::string::npos);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\t'), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);

    const QStringList lines = r.out.split(u'\n');
    const auto hasRow = [&lines](const QString &path, const QString &name) {
        const QString row = "HERE  " + path.leftJustified(30) + ' ' + name.leftJustified(22) + " upToDate [main]";
        return lines.contains(row);
    };
    EXPECT_TRUE(hasRow("two\\nlines", "lines")) << out;
    EXPECT_TRUE(hasRow("red\\x1b[31mtext", "colour")) << out;
    EXPECT_TRUE(hasRow("tab\\there", "tabbed")) << out;
    EXPECT_TRUE(hasRow("notes", "__claude-settings")) << out;
    EXPECT_TRUE(hasRow("user", "user-repo")) << out;
    EXPECT_TRUE(hasRow("token", "token-repo")) << out;
    EXPECT_TRUE(r.out.contains(QString::fromStdString(settingsLine()))) << "the settings row is a row of its own";
    bool looseLine = false;
    for (const QString &line : lines)
        if (line.startsWith("NOT ON GITHUB  loose\\x1b]0;title\\x07  ")) looseLine = true;
    EXPECT_TRUE(looseLine) << out;
    // The heading, the notice, a blank, the owner, the settings row and six projects, a blank, the
    // count, one loose folder and the closing line break.
    EXPECT_EQ(lines.size(), 15) << out;
}

TEST_F(StatusMode, LooseFoldersAreListedAndMeasuredOnce) {
    installFakeGh();
    github.signIn("alice", 5);
    GitHub::setOwner(QString("acme"));
    makeProject("acme", "site", docs() / "site");
    kit::writeFile(docs() / "Sketches" / "idea.txt", "an idea\n");
    /// Counts the loose-folder listings the refresh itself asks for.
    class Counted final : public LooseFolderListing {
    public:
        QCoro::Task<> refreshLooseFolders(ListScope, std::map<QString, QString>) override {
            ++runs;
            co_return;
        }
        int runs = 0;
    };
    Counted counted;
    Application app(Application::Outside{.partners = RefreshPartners{.looseFolders = &counted}});

    const QString text = QCoro::waitFor(::StatusMode::produce(app, true));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(); // where a second rescan would have been waiting
    EXPECT_EQ(counted.runs, 0) << "the refresh leaves them to the report";
    EXPECT_TRUE(text.contains("\nNOT ON GITHUB  Sketches  ")) << text.toStdString();
    EXPECT_FALSE(text.contains("  ?  ")) << "measured before printing";
}

} // namespace
