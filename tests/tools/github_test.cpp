#include "kit/temp_home.h"
#include "platform/defaults.h"
#include "tools/github.h"
#include "tools/github_decode.h"
#include "tools/tools.h"

#include <QCoroTask>

#include <chrono>

using Args = std::vector<std::string>;

namespace {

std::vector<Args> argsOf(const std::vector<kit::GhCall> &calls) {
    std::vector<Args> out;
    for (const auto &c : calls)
        out.push_back(c.args);
    return out;
}

} // namespace

class GitHubCalls : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        installFakeGh();
        github = fakeGitHub();
        github.signIn("alice", 42, "Alice Example");
        github.setOrgs({"acme"});
        ASSERT_TRUE(GitHub::setOwner(QString("acme")));
    }
    kit::FakeGitHub github{{}, {}};
};

TEST_F(GitHubCalls, EachCallRunsItsExactCommandLine) {
    // Given a signed-in person, we expect the four calls to reach gh with these arguments, in order.
    EXPECT_TRUE(QCoro::waitFor(GitHub::hasToken()));
    const auto me = QCoro::waitFor(GitHub::user());
    QCoro::waitFor(GitHub::accounts(me));
    QCoro::waitFor(GitHub::repos());

    const std::vector<Args> expected{
        {"auth", "token", "--hostname", "github.com"},
        {"api", "user"},
        {"api", "user/orgs", "--paginate", "--jq", ".[].login"},
        {"repo", "list", "acme", "--limit", "1000", "--json", "name,isArchived,url,defaultBranchRef"},
    };
    EXPECT_EQ(argsOf(github.calls()), expected);
}

TEST_F(GitHubCalls, GhPassesInputAndEnvironmentThrough) {
    const ShellResult r = QCoro::waitFor(GitHub::gh({"api", "-X", "PUT", "repos/acme/x/contents/a", "--input", "-"},
                                                    QString("{\"a\":1}"), {{"GH_BROWSER", "/bin/echo"}}, 30));
    EXPECT_FALSE(r.ok()) << "no such repository";
    EXPECT_EQ(r.err, "gh: Not Found (HTTP 404)\n");
    const auto calls = github.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].input, "{\"a\":1}");
    EXPECT_EQ(calls[0].entry["env"]["GH_BROWSER"], "/bin/echo");
}

struct TokenCase {
    const char *name;
    std::optional<std::string> token;
    bool expected;
};

class TokenTest : public GitHubCalls, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenTest, HasTokenOnlyForVisibleText) {
    github.setToken(GetParam().token);
    EXPECT_EQ(QCoro::waitFor(GitHub::hasToken()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Tokens, TokenTest,
                         ::testing::Values(TokenCase{"token", "gho_abc\n", true},
                                           TokenCase{"whitespaceOnly", " \n\t \n", false},
                                           TokenCase{"empty", "", false}, TokenCase{"signedOut", std::nullopt, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GitHubCalls, TokenCheckGivesUpAfterFifteenSeconds) {
    // Given a gh that hangs, we expect the token check to end it at its 15-second time-out (run
    // a hundred times faster here).
    github.failWhen(
        {.args = {"auth", "token", "--hostname", "github.com"}, .exit = std::nullopt, .sleepSeconds = 3600});
    changeTimings([](Timings &timings) { timings.childTimeoutScale = 0.01; });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(QCoro::waitFor(GitHub::hasToken()));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
}

TEST_F(GitHubCalls, UserIsDecodedFromGh) {
    const auto me = QCoro::waitFor(GitHub::user());
    ASSERT_TRUE(me);
    EXPECT_EQ(*me, (GitHubUser{"alice", 42, QString("Alice Example")}));
    EXPECT_TRUE(me->noReplyEmail().startsWith("42+alice@")) << me->noReplyEmail().toStdString();

    github.failWhen({.args = {"api", "user"}, .err = "gh: Bad credentials (HTTP 401)"});
    EXPECT_EQ(QCoro::waitFor(GitHub::user()), std::nullopt);
}

struct UserCase {
    const char *name;
    const char *json;
    std::optional<GitHubUser> expected;
};

class UserDecoding : public ::testing::TestWithParam<UserCase> {};

TEST_P(UserDecoding, Decodes) { EXPECT_EQ(GitHub::decodeUser(GetParam().json), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Replies, UserDecoding,
    ::testing::Values(UserCase{"full", R"({"login":"al","id":7,"name":"Al","type":"User","site_admin":false})",
                               GitHubUser{"al", 7, QString("Al")}},
                      UserCase{"noName", R"({"login":"al","id":7})", GitHubUser{"al", 7, std::nullopt}},
                      UserCase{"nullName", R"({"login":"al","id":7,"name":null})", GitHubUser{"al", 7, std::nullopt}},
                      UserCase{"bigId", R"({"login":"al","id":9007199254740993})",
                               GitHubUser{"al", 9007199254740993LL, {}}},
                      UserCase{"noId", R"({"login":"al","name":"Al"})", std::nullopt},
                      UserCase{"idAsText", R"({"login":"al","id":"7"})", std::nullopt},
                      UserCase{"fractionalId", R"({"login":"al","id":7.5})", std::nullopt},
                      UserCase{"noLogin", R"({"id":7})", std::nullopt},
                      UserCase{"nameNotText", R"({"login":"al","id":7,"name":5})", std::nullopt},
                      UserCase{"array", R"([{"login":"al","id":7}])", std::nullopt},
                      UserCase{"notJson", "Not Found", std::nullopt}, UserCase{"empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GitHubCalls, AccountsPutThePersonFirstAndKeepOrganizationLinesAsPrinted) {
    github.setOrgsOutput("acme\n\n  spaced \n\nbeta\n");
    const GitHubUser me{"alice", 42, std::nullopt};
    const std::vector<GitHub::Account> expected{
        {"alice", true}, {"acme", false}, {"  spaced ", false}, {"beta", false}};
    EXPECT_EQ(QCoro::waitFor(GitHub::accounts(me)), expected);
}

TEST_F(GitHubCalls, FailedOrganizationListingLeavesOnlyThePersonalAccount) {
    github.failWhen({.args = {"api", "user/orgs"}, .prefix = true, .err = "gh: Server Error (HTTP 502)"});
    const GitHubUser me{"alice", 42, std::nullopt};
    EXPECT_EQ(QCoro::waitFor(GitHub::accounts(me)), (std::vector<GitHub::Account>{{"alice", true}}));
    EXPECT_TRUE(QCoro::waitFor(GitHub::accounts(std::nullopt)).empty());
}

TEST_F(GitHubCalls, ReposListsTheOwnersRepositoriesInOrder) {
    github.addRepo("acme", "Site", {.files = {{"README.md", "# site\n"}}});
    github.addRepo("acme", "blank");
    github.addRepo("acme", "old", {.archived = true, .files = {{"a.txt", "a"}}, .branch = "trunk"});
    github.addRepo("someone-else", "hidden", {.files = {{"a.txt", "a"}}});

    const auto repos = QCoro::waitFor(GitHub::repos());
    ASSERT_TRUE(repos);
    const std::vector<RemoteRepo> expected{
        {"blank", false, "https://github.com/acme/blank", std::nullopt},
        {"old", true, "https://github.com/acme/old", RemoteRepo::Branch{"trunk"}},
        {"Site", false, "https://github.com/acme/Site", RemoteRepo::Branch{"main"}},
    };
    EXPECT_EQ(*repos, expected);
    EXPECT_EQ((*repos)[0].defaultBranch(), std::nullopt);
    EXPECT_EQ((*repos)[2].defaultBranch(), QString("main"));
}

TEST_F(GitHubCalls, AnOwnerWithoutRepositoriesIsAnEmptyListAndAFailureIsNone) {
    const auto none = QCoro::waitFor(GitHub::repos());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    github.failWhen({.args = {"repo", "list"}, .prefix = true, .err = "error connecting to api.github.com"});
    EXPECT_EQ(QCoro::waitFor(GitHub::repos()), std::nullopt);
}

TEST_F(GitHubCalls, NoOwnerOrAnInvalidOneStartsNoProcess) {
    for (const char *stored : {"", "-X", "acme/../other", "..", "--repo=evil"}) {
        Defaults::set("owner", stored);
        EXPECT_EQ(QCoro::waitFor(GitHub::repos()), std::nullopt) << stored;
    }
    Defaults::remove("owner");
    EXPECT_EQ(QCoro::waitFor(GitHub::repos()), std::nullopt);
    EXPECT_TRUE(github.calls().empty());
}

struct ReposCase {
    const char *name;
    const char *json;
    std::optional<size_t> count;
};

class ReposDecoding : public ::testing::TestWithParam<ReposCase> {};

TEST_P(ReposDecoding, OneBadEntrySpoilsTheList) {
    const auto repos = GitHub::decodeRepos(GetParam().json);
    ASSERT_EQ(repos.has_value(), GetParam().count.has_value());
    if (repos) {
        EXPECT_EQ(repos->size(), *GetParam().count);
    }
}

#define GOOD R"({"name":"a","isArchived":false,"url":"https://github.com/o/a","defaultBranchRef":{"name":"main"}})"
INSTANTIATE_TEST_SUITE_P(
    Lists, ReposDecoding,
    ::testing::Values(
        ReposCase{"empty", "[]", 0}, ReposCase{"two", "[" GOOD "," GOOD "]", 2},
        ReposCase{"nullBranch", R"([{"name":"a","isArchived":true,"url":"u","defaultBranchRef":null}])", 1},
        ReposCase{"missingBranch", R"([{"name":"a","isArchived":true,"url":"u","extra":[1,2]}])", 1},
        ReposCase{"missingIsArchived", "[" GOOD R"(,{"name":"b","url":"u"}])", std::nullopt},
        ReposCase{"archivedAsText", R"([{"name":"a","isArchived":"false","url":"u"}])", std::nullopt},
        ReposCase{"missingUrl", "[" GOOD R"(,{"name":"b","isArchived":false}])", std::nullopt},
        ReposCase{"nameNotText", R"([{"name":1,"isArchived":false,"url":"u"}])", std::nullopt},
        ReposCase{"branchWithoutName", R"([{"name":"a","isArchived":false,"url":"u","defaultBranchRef":{}}])",
                  std::nullopt},
        ReposCase{"branchAsText", R"([{"name":"a","isArchived":false,"url":"u","defaultBranchRef":"main"}])",
                  std::nullopt},
        ReposCase{"entryNotObject", "[" GOOD ",3]", std::nullopt}, ReposCase{"object", GOOD, std::nullopt},
        ReposCase{"truncated", "[" GOOD ",", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });
#undef GOOD

TEST(ReposDecodingBranch, AnEmptyDefaultBranchNameCountsAsAbsent) {
    const auto repos =
        GitHub::decodeRepos(R"([{"name":"a","isArchived":false,"url":"u","defaultBranchRef":{"name":""}},)"
                            R"({"name":"b","isArchived":false,"url":"u","defaultBranchRef":{"name":"main"}}])");
    ASSERT_TRUE(repos);
    ASSERT_EQ(repos->size(), 2u);
    EXPECT_FALSE((*repos)[0].defaultBranchRef.has_value());
    ASSERT_TRUE((*repos)[1].defaultBranchRef.has_value());
    EXPECT_EQ((*repos)[1].defaultBranchRef->name, "main");
}

class GitHubWithoutGh : public kit::TempHome {};

TEST_F(GitHubWithoutGh, EveryCallFailsWithTheMissingToolResult) {
    GitHub::setOwner(QString("acme"));
    const ShellResult r = QCoro::waitFor(GitHub::gh({"api", "user"}, std::nullopt));
    EXPECT_EQ(r, (ShellResult{-1, "", "The GitHub tool is missing from the app."}));
    EXPECT_EQ(r.message(), "The GitHub tool is missing from the app.");
    EXPECT_FALSE(QCoro::waitFor(GitHub::hasToken()));
    EXPECT_EQ(QCoro::waitFor(GitHub::user()), std::nullopt);
    const GitHubUser me{"alice", 42, std::nullopt};
    EXPECT_EQ(QCoro::waitFor(GitHub::accounts(me)), (std::vector<GitHub::Account>{{"alice", true}}));
    EXPECT_EQ(QCoro::waitFor(GitHub::repos()), std::nullopt);
}
