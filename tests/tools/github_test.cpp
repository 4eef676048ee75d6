/*
 * Tests the gh-backed GitHub calls with a fake gh placed in the temporary home. The fake records
 * each command line, standard input and environment, and can be told to fail, hang or flood output
 * for chosen arguments. The tests check exact command lines and the decoding of users, accounts
 * and repository lists. They also check how timeouts, oversized output, an old gh and a missing gh
 * become failures, and that invalid owner or repository names start no process. The decoder tests
 * call the decode functions directly, without the fixture.
 */
#include "kit/temp_home.h"
#include "platform/defaults.h"
#include "tools/github.h"
#include "tools/github_decode.h"
#include "tools/tools.h"

#include <QCoroTask>

#include <chrono>

using Args = std::vector<std::string>;

namespace {

// Keeps only the argument lists of the recorded calls, dropping input and environment.
std::vector<Args> argsOf(const std::vector<kit::GhCall> &calls) {
    std::vector<Args> out;
    for (const auto &c : calls)
        out.push_back(c.args);
    return out;
}

} // namespace

class GitHubCalls : public kit::TempHome {
protected:
    // The owner must be set, hence the assert, because the listing calls use org().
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
    QCoro::waitFor(GitHub::repos(GitHub::org()));

    // Order follows the calls above; the organisation call paginates and uses jq to print one
    // login per line, and the repository list asks for at most 1000 entries with four fields.
    const std::vector<Args> expected{
        {"auth", "token", "--hostname", "github.com"},
        {"api", "user"},
        {"api", "user/orgs", "--paginate", "--jq", ".[].login"},
        {"repo", "list", "acme", "--limit", "1000", "--json", "name,isArchived,url,defaultBranchRef"},
    };
    EXPECT_EQ(argsOf(github.calls()), expected);
}

TEST_F(GitHubCalls, GhPassesInputAndEnvironmentThrough) {
    // The PUT fails because the repository does not exist, yet the fake still records the standard
    // input and the extra environment variable it received.
    const ShellResult r = QCoro::waitFor(GitHub::gh({"api", "-X", "PUT", "repos/acme/x/contents/a", "--input", "-"},
                                                    QString("{\"a\":1}"), {{"GH_BROWSER", "/bin/echo"}}, 30));
    EXPECT_FALSE(r.ok()) << "no such repository";
    EXPECT_EQ(r.err, "gh: Not Found (HTTP 404)\n");
    const auto calls = github.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].input, "{\"a\":1}");
    EXPECT_EQ(calls[0].entry["env"]["GH_BROWSER"], "/bin/echo");
}

// Token text the fake prints; nullopt stands for being signed out.
struct TokenCase {
    const char *name;
    std::optional<std::string> token;
    bool expected;
};

class TokenTest : public GitHubCalls, public ::testing::WithParamInterface<TokenCase> {};

// Only a token with some non-whitespace character counts; a trailing newline is allowed.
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
    // The 15-second limit times the scale of 0.01 gives 150 ms, the least time the check may take.
    changeTimings([](Timings &timings) { timings.childTimeoutScale = 0.01; });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(QCoro::waitFor(GitHub::hasToken()));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
}

TEST_F(GitHubCalls, UserIsDecodedFromGh) {
    const auto me = QCoro::waitFor(GitHub::user());
    ASSERT_TRUE(me);
    EXPECT_EQ(*me, (GitHubUser{"alice", 42, QString("Alice Example")}));
    // The no-reply address must begin with id+login.
    EXPECT_TRUE(me->noReplyEmail().startsWith("42+alice@")) << me->noReplyEmail().toStdString();

    // A failed gh call gives no user at all, not a partial one.
    github.failWhen({.args = {"api", "user"}, .err = "gh: Bad credentials (HTTP 401)"});
    EXPECT_EQ(QCoro::waitFor(GitHub::user()), std::nullopt);
}

struct UserCase {
    const char *name;
    const char *json;
    std::optional<GitHubUser> expected;
};

class UserDecoding : public ::testing::TestWithParam<UserCase> {};

// Decoding is strict, so any case whose expected value is nullopt must be refused outright.
TEST_P(UserDecoding, Decodes) { EXPECT_EQ(GitHub::decodeUser(GetParam().json), GetParam().expected); }

// The id must be a JSON integer, so text, a fraction or a missing id are refused; name may be
// absent or null but not another type; the bigId value lies above 2^53, so matching it exactly
// requires reading it as an integer rather than through a double.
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

// The person's login comes first, flagged true; blank organisation lines are dropped, while spaces
// around a name are kept as printed.
TEST_F(GitHubCalls, AccountsPutThePersonFirstAndKeepOrganizationLinesAsPrinted) {
    github.setOrgsOutput("acme\n\n  spaced \n\nbeta\n");
    const GitHubUser me{"alice", 42, std::nullopt};
    const std::vector<GitHub::Account> expected{
        {"alice", true}, {"acme", false}, {"  spaced ", false}, {"beta", false}};
    EXPECT_EQ(QCoro::waitFor(GitHub::accounts(me)), expected);
}

// A failing organisation listing falls back to the personal account alone; with no user there are
// no accounts.
TEST_F(GitHubCalls, FailedOrganizationListingLeavesOnlyThePersonalAccount) {
    github.failWhen({.args = {"api", "user/orgs"}, .prefix = true, .err = "gh: Server Error (HTTP 502)"});
    const GitHubUser me{"alice", 42, std::nullopt};
    EXPECT_EQ(QCoro::waitFor(GitHub::accounts(me)), (std::vector<GitHub::Account>{{"alice", true}}));
    EXPECT_TRUE(QCoro::waitFor(GitHub::accounts(std::nullopt)).empty());
}

// The expected order is alphabetical ignoring case (blank, old, Site); another owner's repository
// is left out; the empty repository has no default branch.
TEST_F(GitHubCalls, ReposListsTheOwnersRepositoriesInOrder) {
    github.addRepo("acme", "Site", {.files = {{"README.md", "# site\n"}}});
    github.addRepo("acme", "blank");
    github.addRepo("acme", "old", {.archived = true, .files = {{"a.txt", "a"}}, .branch = "trunk"});
    github.addRepo("someone-else", "hidden", {.files = {{"a.txt", "a"}}});

    const auto repos = QCoro::waitFor(GitHub::repos(GitHub::org()));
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

// No repositories gives an empty list, which is distinct from the nullopt of a failed call.
TEST_F(GitHubCalls, AnOwnerWithoutRepositoriesIsAnEmptyListAndAFailureIsNone) {
    const auto none = QCoro::waitFor(GitHub::repos(GitHub::org()));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    github.failWhen({.args = {"repo", "list"}, .prefix = true, .err = "error connecting to api.github.com"});
    EXPECT_EQ(QCoro::waitFor(GitHub::repos(GitHub::org())), std::nullopt);
}

TEST_F(GitHubCalls, TheListStopsAtAThousandRepositoriesWhateverGhPrints) {
    // Given a gh that lists 1,005 repositories (the last five not even valid), we expect the first
    // 1,000 and nothing of the rest.
    std::string listed = "[";
    // 1000 valid entries followed by five whose name is a number; since one bad entry spoils a
    // whole list, getting 1000 entries shows decoding stops at the limit.
    for (int i = 0; i < 1000; ++i)
        listed += (i ? "," : "") + std::string(R"({"name":"r)") + std::to_string(i) +
                  R"(","isArchived":false,"url":"https://github.com/acme/r)" + std::to_string(i) + R"("})";
    for (int i = 0; i < 5; ++i)
        listed += R"(,{"name":7})";
    listed += "]";
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 0, .out = listed});

    const auto repos = QCoro::waitFor(GitHub::repos(GitHub::org()));
    ASSERT_TRUE(repos);
    ASSERT_EQ(repos->size(), 1000u);
    EXPECT_EQ(repos->front().name, "r0");
    EXPECT_EQ(repos->back().name, "r999");
}

TEST_F(GitHubCalls, AnAnswerWithoutEndIsEndedAndCountsAsFailed) {
    // Given a gh whose repository list never ends, we expect the call to end, as a failure.
    github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = std::nullopt, .floodBytes = -1});
    EXPECT_EQ(QCoro::waitFor(GitHub::repos(GitHub::org())), std::nullopt);
    const ShellResult answer = QCoro::waitFor(GitHub::gh({"repo", "list", "acme"}, std::nullopt));
    EXPECT_FALSE(answer.ok());
    EXPECT_EQ(answer.message(),
              "gh gave an answer larger than 16 MB, far more than expected, so Foldwright stopped it.");
}

// A nullopt version keeps the fake's default version.
struct GhVersionCase {
    const char *name;
    std::optional<std::string> version;
    std::optional<QString> problem;
};

class GhVersion : public GitHubCalls, public ::testing::WithParamInterface<GhVersionCase> {};

TEST_P(GhVersion, AGhOlderThan217IsSaidToBeTooOld) {
    // Given gh of this version, we expect no token from it below 2.17 (it has no `auth token`)
    // and the sentence that says which gh is needed.
    if (GetParam().version) github.setVersion(*GetParam().version);
    // hasToken must be false exactly when a version problem is reported.
    EXPECT_EQ(QCoro::waitFor(GitHub::hasToken()), !GetParam().problem.has_value());
    EXPECT_EQ(QCoro::waitFor(GitHub::toolProblem()), GetParam().problem);
}

// The boundary: 2.16.1 is refused, and 2.17.0 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Versions, GhVersion,
    ::testing::Values(
        GhVersionCase{"ubuntu2204", "2.4.0",
                      QString("The GitHub CLI (gh) on this computer is too old (version 2.4.0). Foldwright needs "
                              "2.17 or newer.")},
        GhVersionCase{"justBelow", "2.16.1",
                      QString("The GitHub CLI (gh) on this computer is too old (version 2.16.1). Foldwright needs "
                              "2.17 or newer.")},
        GhVersionCase{"first", "2.17.0", std::nullopt}, GhVersionCase{"debian", "2.23.0", std::nullopt},
        GhVersionCase{"usual", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GitHubCalls, GhsVersionIsReadOnceUntilTheProgramChanges) {
    // Counts how many times gh was run with only --version.
    const auto versionCalls = [&] {
        int n = 0;
        for (const kit::GhCall &call : github.calls())
            n += call.args == Args{"--version"};
        return n;
    };
    github.setVersion("2.4.0");
    EXPECT_TRUE(QCoro::waitFor(GitHub::toolProblem()).has_value());
    EXPECT_TRUE(QCoro::waitFor(GitHub::toolProblem()).has_value());
    // Two problem checks, one --version run: the result is cached.
    EXPECT_EQ(versionCalls(), 1);

    // An upgrade puts another file in its place: read again.
    github.setVersion("2.40.1");
    // Removing and then copying puts a new file at the path instead of rewriting the old one; mode
    // 0755 keeps it runnable.
    const auto gh = home() / ".local/bin/gh";
    std::filesystem::remove(gh);
    std::filesystem::copy_file(FOLDWRIGHT_FAKE_GH, gh);
    std::filesystem::permissions(gh, std::filesystem::perms(0755));
    EXPECT_EQ(QCoro::waitFor(GitHub::toolProblem()), std::nullopt);
    EXPECT_EQ(versionCalls(), 2);
}

TEST_F(GitHubCalls, AMissingPermissionIsSaidPlainlyAndOffersSigningInAgain) {
    // Given gh's two ways of saying that the login lacks a scope, we expect a plain sentence that
    // names it, of the kind that offers signing in again; other failures keep gh's own line.
    const std::vector<std::pair<ShellResult, Outcome>> cases{
        {ShellResult{1, "",
                     "HTTP 403: Must have admin rights to Repository.\nThis API operation needs the \"repo\" scope. To "
                     "request it, run:  gh auth refresh -h github.com -s repo\n"},
         Outcome::failure("GitHub refused: your sign-in doesn't allow Foldwright to do this (it lacks the \"repo\" "
                          "permission). Sign in to GitHub again to allow it.",
                          Outcome::Kind::signInAgain)},
        {ShellResult{1, "",
                     "GraphQL: Your token has not been granted the required scopes to execute this query. The "
                     "'createRepository' field requires one of the following scopes: ['repo', 'public_repo'], but "
                     "your token has only been granted the: ['gist'] scopes.\n"},
         Outcome::failure("GitHub refused: your sign-in doesn't allow Foldwright to do this (it lacks the \"repo, "
                          "public_repo\" permission). Sign in to GitHub again to allow it.",
                          Outcome::Kind::signInAgain)},
        {ShellResult{1, "", "GraphQL: Name already exists on this account (createRepository)\n"},
         Outcome::failure("GraphQL: Name already exists on this account (createRepository)")},
    };
    // failureOf works on the result alone; the permission it names comes from gh's text, either
    // the quoted scope or the bracketed list joined with ", ".
    for (const auto &[failed, expected] : cases)
        EXPECT_EQ(GitHub::failureOf(failed), expected) << failed.err.toStdString();
}

TEST_F(GitHubCalls, NoOwnerOrAnInvalidOneStartsNoProcess) {
    // Invalid owners, whether stored or passed in, give nullopt without starting gh; a removed
    // setting must behave the same.
    for (const char *stored : {"", "-X", "acme/../other", "..", "--repo=evil"}) {
        Defaults::set("owner", stored);
        EXPECT_EQ(QCoro::waitFor(GitHub::repos(GitHub::org())), std::nullopt) << stored;
        EXPECT_EQ(QCoro::waitFor(GitHub::repos(QString::fromUtf8(stored))), std::nullopt) << "given " << stored;
    }
    Defaults::remove("owner");
    EXPECT_EQ(QCoro::waitFor(GitHub::repos(GitHub::org())), std::nullopt);
    EXPECT_TRUE(github.calls().empty());
}

TEST_F(GitHubCalls, AnOldAddressAnswersWithTheRepositoryItLeadsTo) {
    // Given "old" renamed "New", we expect GitHub's answer for the old name to be the new one;
    // a name that could change the API path starts no process.
    github.addRepo("acme", "old");
    github.renameRepo("acme", "old", "New");
    // The old name resolves to the renamed repository, while a missing one gives nullopt after a
    // GET of repos/<owner>/<name>.
    EXPECT_EQ(QCoro::waitFor(GitHub::currentAddress("old")), (RepoAddress{"acme", "New"}));
    EXPECT_EQ(QCoro::waitFor(GitHub::currentAddress("gone")), std::nullopt);
    EXPECT_EQ(github.calls().back().args, (Args{"api", "repos/acme/gone"}));
    github.clearCalls();
    // Empty names, dot segments, names containing /, ?, space or #, and a 101-character name are
    // all refused before any process starts.
    for (const QString &name : {QString(""), QString("."), QString(".."), QString("a/b"), QString("a?b=c"),
                                QString("a b"), QString("x#y"), QString(101, u'a')})
        EXPECT_EQ(QCoro::waitFor(GitHub::currentAddress(name)), std::nullopt) << name.toStdString();
    EXPECT_TRUE(github.calls().empty());
}

// A count of nullopt means decoding must fail.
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

// Entry with all four fields valid, used to pad lists around a bad entry.
#define GOOD R"({"name":"a","isArchived":false,"url":"https://github.com/o/a","defaultBranchRef":{"name":"main"}})"
// A null or missing defaultBranchRef and extra fields are accepted; a missing isArchived or url, a
// wrong type, a branch without a name, a non-array or truncated JSON each reject the whole list.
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

// An empty branch name becomes an absent branch, while its sibling entry keeps its branch name.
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

// No fake gh is installed, so every call finds gh missing.
class GitHubWithoutGh : public kit::TempHome {};

TEST_F(GitHubWithoutGh, TheToolProblemSaysHowToInstallIt) {
    EXPECT_EQ(QCoro::waitFor(GitHub::toolProblem()), QString::fromUtf8(GitHub::missingToolText));
}

TEST_F(GitHubWithoutGh, EveryCallFailsWithTheMissingToolResult) {
    GitHub::setOwner(QString("acme"));
    const ShellResult r = QCoro::waitFor(GitHub::gh({"api", "user"}, std::nullopt));
    const QString missing = "Foldwright needs the GitHub CLI (gh), and it isn't installed. Install the \"gh\" package "
                            "with your system's software installer (sudo apt install gh).";
    // The result has exit code -1, no output and the install sentence as its error text, and
    // message() returns that same text.
    EXPECT_EQ(r, (ShellResult{-1, "", missing}));
    EXPECT_EQ(r.message(), missing);
    EXPECT_FALSE(QCoro::waitFor(GitHub::hasToken()));
    EXPECT_EQ(QCoro::waitFor(GitHub::user()), std::nullopt);
    const GitHubUser me{"alice", 42, std::nullopt};
    // accounts still returns the given person when gh is missing, the same fallback as a failed
    // organisation listing.
    EXPECT_EQ(QCoro::waitFor(GitHub::accounts(me)), (std::vector<GitHub::Account>{{"alice", true}}));
    EXPECT_EQ(QCoro::waitFor(GitHub::repos(GitHub::org())), std::nullopt);
}
