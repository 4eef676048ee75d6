// The fake gh is shared by every GitHub test; these pin down the parts of it that later work
// leans on: creating a repository from a folder, failure rules that run out, the README read.

#include "kit/git_fixture.h"
#include "tools/github.h"

#include <QCoroTask>

// Each test starts from the repository fixture with the fake gh installed, signed in as "alice"
// with 42 as the second argument, and "acme" as its one organisation, so calls under "acme/" are
// expected to be accepted.
class FakeGh : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        installFakeGh();
        github = fakeGitHub();
        github.signIn("alice", 42);
        github.setOrgs({"acme"});
    }
    // Runs GitHub::gh with std::nullopt as its second argument and blocks on the coroutine with
    // QCoro::waitFor, so each test reads the ShellResult directly.
    ShellResult gh(const QStringList &args) { return QCoro::waitFor(GitHub::gh(args, std::nullopt)); }

    // Built empty here; SetUp replaces it with the handle from fakeGitHub() after the fake is
    // installed.
    kit::FakeGitHub github{{}, {}};
};

TEST_F(FakeGh, RepoCreateWithSourceAddsTheRemoteAndPushes) {
    const auto folder = root() / "work/notes";
    std::filesystem::create_directories(folder);
    kit::git(folder, {"init", "--quiet", "--initial-branch=drafts"});
    commitFile(folder, "a.md", "hello\n", "first");
    const QString source = QString::fromStdString(folder.string());

    // With --source, --remote and --push the fake must record privacy and description, upload the
    // committed file, set origin's address, and make the upstream origin/drafts, the folder's own
    // branch.
    const ShellResult r = gh({"repo", "create", "acme/notes", "--private", "--description", "My notes", "--source",
                              source, "--remote", "origin", "--push"});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    EXPECT_EQ(r.out, "https://github.com/acme/notes\n");
    EXPECT_TRUE(github.isPrivate("acme", "notes"));
    EXPECT_EQ(github.description("acme", "notes"), "My notes");
    EXPECT_EQ(github.file("acme", "notes", "a.md"), "hello\n");
    EXPECT_EQ(kit::git(folder, {"config", "--get", "remote.origin.url"}), "https://github.com/acme/notes");
    EXPECT_EQ(kit::git(folder, {"rev-parse", "--abbrev-ref", "@{upstream}"}), "origin/drafts");

    // The listing reports "drafts" as the default branch, the branch the source folder pushed.
    const ShellResult listed = gh({"repo", "list", "acme", "--json", "name,defaultBranchRef"});
    EXPECT_EQ(nlohmann::json::parse(listed.out.toStdString()),
              nlohmann::json::parse(R"([{"name":"notes","defaultBranchRef":{"name":"drafts"}}])"));

    // "Notes" differs from the existing "notes" only in case, and the fake still refuses it with
    // gh's GraphQL line.
    const ShellResult again = gh({"repo", "create", "acme/Notes", "--private"});
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(again.err, "GraphQL: Name already exists on this account (createRepository)\n");
}

TEST_F(FakeGh, AFailureRuleWithACountRunsOut) {
    // times = 1 makes only the first matching call fail; calls() counts both, so a failed call is
    // recorded too.
    github.failWhen({.args = {"api", "user"}, .exit = 1, .err = "gh: Server Error (HTTP 502)", .times = 1});
    EXPECT_EQ(gh({"api", "user"}).err, "gh: Server Error (HTTP 502)");
    EXPECT_TRUE(gh({"api", "user"}).ok());
    EXPECT_EQ(github.calls().size(), 2u);
}

TEST_F(FakeGh, SignedOutCallsAreRefusedLikeGh) {
    // Without a token the fake answers with exit status 4 and a message naming gh auth login.
    github.setToken(std::nullopt);
    const ShellResult r = gh({"repo", "list", "acme"});
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(r.err.contains("gh auth login"));
}

TEST_F(FakeGh, TheReadmeComesRawWhenAskedFor) {
    github.addRepo("acme", "claude-config", {.files = {{"README.md", "Shared by Foldwright\n"}}});
    // With the raw Accept header the README's text comes back unchanged; a missing repository
    // gives gh's 404 line.
    const ShellResult r = gh({"api", "repos/acme/claude-config/readme", "-H", "Accept: application/vnd.github.raw"});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    EXPECT_EQ(r.out, "Shared by Foldwright\n");
    EXPECT_EQ(gh({"api", "repos/acme/nothing/readme"}).err, "gh: Not Found (HTTP 404)\n");
}
