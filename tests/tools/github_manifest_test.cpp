/*
 * Tests how the owner's project-location manifest is read from and written to a bookkeeping
 * repository through a fake gh. The checks cover the exact gh command lines, request bodies and
 * stored file text. A read tries the current repository name first and falls back to the older
 * one. The name that answered is remembered across calls and decides where later writes go and
 * whether a write may create the repository. The fixture clears that remembered name before and
 * after each test, so cases do not leak into each other.
 */
#include "kit/temp_home.h"
#include "platform/defaults.h"
#include "tools/github_manifest.h"
#include "tools/github_owner.h"

#include <QCoroTask>

#include <chrono>

using Args = std::vector<std::string>;

namespace {

// Contents API paths for the manifest under the current and the older repository name; reads GET
// these paths and writes PUT to them.
const std::string currentPath = "repos/acme/foldwright-sync/contents/projects.json";
const std::string legacyPath = "repos/acme/sync-manifest/contents/projects.json";
// Description that a newly created manifest repository must be given.
const std::string description = "Where each project lives in ~/Documents (used by Foldwright)";

Args get(const std::string &path) { return {"api", path}; }
// A write sends its JSON body on standard input, hence "--input -".
Args put(const std::string &path) { return {"api", "-X", "PUT", path, "--input", "-"}; }

std::vector<Args> argsOf(const std::vector<kit::GhCall> &calls) {
    std::vector<Args> out;
    for (const auto &c : calls)
        out.push_back(c.args);
    return out;
}

// Two-project manifest used as known content.
Manifest sample() {
    Manifest m;
    m.projects = {{"site", "Clients/Acme/site"}, {"notes", "notes"}};
    return m;
}

// Serialised text of a manifest, which is exactly what the stored file is expected to hold.
std::string encoded(const Manifest &m) { return m.encoded()->toStdString(); }

} // namespace

class ManifestRoad : public kit::TempHome {
protected:
    // Signs a fake account in, gives it two organisations and makes the first the owner, then
    // forgets any manifest repository remembered earlier.
    void SetUp() override {
        TempHome::SetUp();
        installFakeGh();
        github = fakeGitHub();
        github.signIn("alice", 42);
        github.setOrgs({"acme", "beta"});
        ASSERT_TRUE(GitHub::setOwner(QString("acme")));
        GitHub::forgetManifestRepo();
    }
    void TearDown() override {
        GitHub::forgetManifestRepo();
        TempHome::TearDown();
    }

    // Both helpers act on whichever owner is set when they are called, so setOwner changes their
    // target.
    std::optional<GitHub::ManifestFile> read() { return QCoro::waitFor(GitHub::readManifest(GitHub::org())); }
    bool write(const GitHub::ManifestFile &file) {
        return QCoro::waitFor(GitHub::writeManifest(GitHub::org(), file, QString("Record project locations")));
    }

    // Placeholder that SetUp replaces with the installed fake.
    kit::FakeGitHub github{{}, {}};
};

TEST_F(ManifestRoad, AnOwnerWithoutOneGetsItCreatedPrivatelyOnTheFirstWrite) {
    // Given no manifest repository under either name, we expect an empty manifest, then a write
    // that creates "foldwright-sync" and stores the file without a sha.
    const auto file = read();
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, GitHub::ManifestFile{});
    // Neither GET finds a file, yet the read still answers with an empty file and picks the
    // current name for later writes.
    EXPECT_EQ(argsOf(github.calls()), (std::vector<Args>{get(currentPath), get(legacyPath)}));
    EXPECT_EQ(GitHub::manifestRepo(), "foldwright-sync");

    github.clearCalls();
    GitHub::ManifestFile changed = *file;
    changed.manifest = sample();
    EXPECT_TRUE(write(changed));
    const auto calls = github.calls();
    // The first PUT fails because the repository does not exist yet, so the write creates it
    // privately, with no standard input, and then repeats the identical PUT.
    const std::vector<Args> expected{
        put(currentPath),
        {"repo", "create", "acme/foldwright-sync", "--private", "--description", description},
        put(currentPath),
    };
    EXPECT_EQ(argsOf(calls), expected);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].input, "");
    EXPECT_EQ(calls[0].input, calls[2].input) << "the same body both times";
    const auto body = nlohmann::json::parse(calls[2].input);
    // A new file's body holds only the message and the content, where content is the base64 of the
    // encoded manifest.
    EXPECT_EQ(body.size(), 2u) << "no sha for a new file: " << body.dump();
    EXPECT_EQ(body["message"], "Record project locations");
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(body["content"])).toStdString(), encoded(sample()));

    EXPECT_TRUE(github.isPrivate("acme", "foldwright-sync"));
    EXPECT_EQ(github.description("acme", "foldwright-sync"), description);
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"), encoded(sample()));

    const auto again = read();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->manifest, sample());
    // The sha read back must be the file's sha on GitHub, so that the next write updates the file
    // instead of creating it.
    EXPECT_EQ(again->sha, QString::fromStdString(*github.fileSha("acme", "foldwright-sync", "projects.json")));
}

TEST_F(ManifestRoad, TheFileRoundTripsThroughGitHubByteForByte) {
    // Hand-laid JSON with sorted keys and two-space indentation; writing it back unchanged must
    // store the same bytes, so the encoder has to produce exactly this layout.
    const std::string stored =
        "{\n  \"projects\": {\n    \"a\": \"deep/er/a\",\n    \"b\": \"b\"\n  },\n  \"version\": 2\n}";
    github.addRepo("acme", "foldwright-sync", {.files = {{"projects.json", stored}}});
    const auto file = read();
    ASSERT_TRUE(file);
    // A single call shows that the older name is not queried once the current one answers.
    EXPECT_EQ(github.calls().size(), 1u) << "found under the current name at once";
    EXPECT_EQ(file->manifest.version, 2);
    EXPECT_TRUE(write(*file));
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"), stored);
}

TEST_F(ManifestRoad, AManifestOnlyUnderTheOlderNameIsReadAndWrittenThere) {
    github.addRepo("acme", "sync-manifest", {.files = {{"projects.json", encoded(sample())}}});
    const auto file = read();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->manifest, sample());
    EXPECT_EQ(file->sha, QString::fromStdString(*github.fileSha("acme", "sync-manifest", "projects.json")));
    EXPECT_EQ(GitHub::manifestRepo(), "sync-manifest");

    github.clearCalls();
    GitHub::ManifestFile changed = *file;
    changed.manifest.projects["new"] = "Work/new";
    EXPECT_TRUE(write(changed));
    const auto calls = github.calls();
    // One PUT to the older path carrying the sha, so the existing file is updated in place; its
    // three keys are message, content and sha.
    ASSERT_EQ(argsOf(calls), (std::vector<Args>{put(legacyPath)}));
    const auto body = nlohmann::json::parse(calls[0].input);
    EXPECT_EQ(body.size(), 3u) << body.dump();
    EXPECT_EQ(body["sha"], file->sha->toStdString());
    EXPECT_EQ(github.file("acme", "sync-manifest", "projects.json"), encoded(changed.manifest));
    EXPECT_FALSE(github.hasRepo("acme", "foldwright-sync"));
}

TEST_F(ManifestRoad, ContentBrokenIntoLinesDecodes) {
    Manifest many;
    // Twenty long entries make the encoded content long enough to span several base64 lines.
    for (int i = 0; i < 20; ++i)
        many.projects[QString("project-%1").arg(i)] = QString("Some/Longer/Folder/project-%1").arg(i);
    github.addRepo("acme", "foldwright-sync", {.files = {{"projects.json", encoded(many)}}});
    const auto file = read();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->manifest, many);

    // Lines of any length, not only GitHub's 60.
    github.failWhen({.args = get(currentPath),
                     .exit = 0,
                     .out = R"({"sha":"abc","content":"eyJ2ZXJz\naW9uIjoxLCJwcm9q\nZWN0cyI6eyJhIjoieC95In19\n"})"});
    // The canned reply breaks the base64 at uneven points, and the read must join the pieces
    // before decoding.
    const auto short_ = read();
    ASSERT_TRUE(short_);
    EXPECT_EQ(*short_, (GitHub::ManifestFile{Manifest{1, {{"a", "x/y"}}}, QString("abc")}));
}

// One malformed contents reply that a read must reject.
struct ReplyCase {
    const char *name;
    std::string reply;
};

class ManifestReplyRefused : public ManifestRoad, public ::testing::WithParamInterface<ReplyCase> {};

// The first read settles on the older name; the malformed reply then gives no value, and the
// remembered name does not switch.
TEST_P(ManifestReplyRefused, GivesNoValueAndLeavesTheRepositoryAlone) {
    github.addRepo("acme", "sync-manifest", {.files = {{"projects.json", encoded(sample())}}});
    ASSERT_TRUE(read());
    github.failWhen({.args = get(currentPath), .exit = 0, .out = GetParam().reply});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(GitHub::manifestRepo(), "sync-manifest");
}

// Each reply is rejected as a whole: a character outside base64, missing padding, CR line breaks,
// no sha, JSON lacking one required key, or a body that is not JSON.
INSTANTIATE_TEST_SUITE_P(
    Replies, ManifestReplyRefused,
    ::testing::Values(ReplyCase{"notBase64", R"({"sha":"abc","content":"eyJ2ZXJzaW9uIjox*fQ==\n"})"},
                      ReplyCase{"missingPadding", R"({"sha":"abc","content":"eyJ2ZXJzaW9uIjoxfQ"})"},
                      ReplyCase{"carriageReturns", R"({"sha":"abc","content":"eyJ2ZXJz\r\naW9uIjoxfQ==\n"})"},
                      ReplyCase{"noSha", R"({"content":"e30=\n"})"},
                      // {"version":1}
                      ReplyCase{"noProjects", R"({"sha":"abc","content":"eyJ2ZXJz\naW9uIjoxfQ==\n"})"},
                      // {"projects":{}}
                      ReplyCase{"noVersion", R"({"sha":"abc","content":"eyJwcm9qZWN0cyI6e319\n"})"},
                      ReplyCase{"notJson", "<html>"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ManifestRoad, ATimedOutReadKeepsTheOlderNameAndNeverCreatesARepository) {
    // Given a manifest found under the older name, then a read that times out, we expect no value,
    // no request for the older name, and the next write to still go to the older repository.
    github.addRepo("acme", "sync-manifest", {.files = {{"projects.json", encoded(sample())}}});
    const auto file = read();
    ASSERT_TRUE(file);
    github.clearCalls();

    // The fake sleeps an hour with no exit code, once; at a timeout scale of 0.01 the 30-second
    // limit becomes 300 ms, which the elapsed time must reach.
    github.failWhen({.args = get(currentPath), .exit = std::nullopt, .sleepSeconds = 3600, .times = 1});
    changeTimings([](Timings &timings) { timings.childTimeoutScale = 0.01; }); // a hundred times faster
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300))
        << "the read's time-out is 30 seconds";
    // Restores full-length timeouts for the write that follows.
    changeTimings([](Timings &timings) { timings.childTimeoutScale = 1; });
    // At most the one read: the short time-out may end the fake before it notes its call.
    const std::vector<Args> calls = argsOf(github.calls());
    EXPECT_LE(calls.size(), 1u);
    for (const Args &call : calls)
        EXPECT_EQ(call, get(currentPath));
    // A timed-out read is no answer, so the older name stays remembered and the write goes there
    // without creating the current repository.
    EXPECT_EQ(GitHub::manifestRepo(), "sync-manifest");

    github.clearCalls();
    GitHub::ManifestFile changed = *file;
    changed.manifest.projects["new"] = "new";
    EXPECT_TRUE(write(changed));
    EXPECT_EQ(argsOf(github.calls()), (std::vector<Args>{put(legacyPath)}));
    EXPECT_FALSE(github.hasRepo("acme", "foldwright-sync"));
}

TEST_F(ManifestRoad, AFailedReadOfTheOlderNameIsNoAnswer) {
    // Given no current repository and an older one that cannot be read right now, we expect no
    // value, and a later write that creates nothing.
    github.addRepo("acme", "sync-manifest", {.files = {{"projects.json", encoded(sample())}}});
    // A 502 on the older path leaves the read unable to tell whether a manifest exists.
    github.failWhen({.args = get(legacyPath), .err = "gh: Server Error (HTTP 502)"});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(argsOf(github.calls()), (std::vector<Args>{get(currentPath), get(legacyPath)}));

    github.clearCalls();
    // With no answered read, the PUT to the current path fails and no repository is created, so
    // the write reports failure.
    EXPECT_FALSE(write(GitHub::ManifestFile{sample(), std::nullopt}));
    EXPECT_EQ(argsOf(github.calls()), (std::vector<Args>{put(currentPath)}));
    EXPECT_FALSE(github.hasRepo("acme", "foldwright-sync"));
}

TEST_F(ManifestRoad, AfterAnOwnerChangeOnlyAnAnsweredReadAllowsCreating) {
    // Given a read that answered for one owner and a failed read for the next, we expect the
    // next owner's write to create no repository.
    ASSERT_TRUE(read());
    // Switching owner must not carry over the permission to create that the earlier answered read
    // gave.
    ASSERT_TRUE(GitHub::setOwner(QString("beta")));
    github.failWhen({.args = {"api", "repos/beta/foldwright-sync/contents/projects.json"}, .err = "HTTP 503"});
    EXPECT_EQ(read(), std::nullopt);
    github.clearCalls();
    EXPECT_FALSE(write(GitHub::ManifestFile{sample(), std::nullopt}));
    EXPECT_EQ(argsOf(github.calls()), (std::vector<Args>{put("repos/beta/foldwright-sync/contents/projects.json")}));
    EXPECT_FALSE(github.hasRepo("beta", "foldwright-sync"));
}

TEST_F(ManifestRoad, ARefusedWriteMakesExactlyOneRequest) {
    // Given a file changed on GitHub since it was read, we expect the stale sha to be refused
    // once, with nothing retried.
    github.addRepo("acme", "foldwright-sync", {.files = {{"projects.json", encoded(sample())}}});
    const auto file = read();
    ASSERT_TRUE(file);
    // Another writer changes the file, so the sha held in file is now stale.
    github.putFile("acme", "foldwright-sync", "projects.json", encoded(Manifest{}), "from another computer");
    github.clearCalls();

    // The PUT with the stale sha is refused once, with no re-read or retry, and the other writer's
    // content stays.
    EXPECT_FALSE(write(*file));
    EXPECT_EQ(argsOf(github.calls()), (std::vector<Args>{put(currentPath)}));
    EXPECT_EQ(github.file("acme", "foldwright-sync", "projects.json"), encoded(Manifest{}));
}

TEST_F(ManifestRoad, NoOwnerOrAnInvalidOneNeverReachesGh) {
    // Empty or non-login owner values are stored directly in the settings; each read and write
    // must fail before gh is started.
    for (const char *stored : {"", "-X", "acme/../victim", "acme/x", "--method=DELETE"}) {
        Defaults::set("owner", stored);
        EXPECT_EQ(read(), std::nullopt) << stored;
        EXPECT_FALSE(write(GitHub::ManifestFile{sample(), std::nullopt})) << stored;
    }
    EXPECT_TRUE(github.calls().empty());
}

TEST(ManifestNames, BookkeepingRepositoriesAreBothNames) {
    // Both names, current name first.
    EXPECT_EQ(GitHub::bookkeepingRepos(), (QStringList{"foldwright-sync", "sync-manifest"}));
}
