// The GitHub side of Claude-settings sharing against the fake `gh`, bare repositories standing in
// for GitHub and real ~/.claude folders in temp homes.

#include "claude/claude_config.h"
#include "claude/hook_installer.h"
#include "kit/claude_kit.h"
#include "kit/git_fixture.h"
#include "tools/git_sentences.h"
#include "tools/github_owner.h"
#include "tools/shell.h"

#include <QCoroTask>

#include <csignal>
#include <functional>

#include <nlohmann/json.hpp>

using kit::git;
namespace fs = std::filesystem;

namespace {

// A legacy README that names Foldwright with this exact capitalisation; FindRemote expects it
// accepted, while an all-capitals FOLDWRIGHT mention is refused.
const QString readmeMentioningUs = "# Claude settings\n\nshared between Macs by Foldwright.\n";

// Every listed repository gets alice's GitHub URL and a main branch, so in FindRemote the choice
// can depend only on the names.
RemoteRepo repoNamed(const QString &name) {
    return RemoteRepo{name, false, "https://github.com/alice/" + name, RemoteRepo::Branch{"main"}};
}

// Keys are lower-cased while each value keeps the name as written, e.g. Foldwright-Claude is
// stored under foldwright-claude; found->name is compared against the written form.
std::map<QString, RemoteRepo> listOf(const QStringList &names) {
    std::map<QString, RemoteRepo> list;
    for (const QString &name : names)
        list.emplace(name.toLower(), repoNamed(name));
    return list;
}

/// The clone a publish step was given.
fs::path published;

/// Stands in for GitHub's repository creation: pushes the clone to the empty bare repository
/// alice/foldwright-claude and makes it the upstream.
QCoro::Task<Outcome> pushToBare(fs::path clone) {
    // Recorded before the push so a test can check which clone setUpFirstMac handed to its publish
    // step.
    published = clone;
    QStringList add{"remote", "add", "origin", "https://github.com/alice/foldwright-claude"};
    kit::git(clone, add);
    // -u makes origin's branch the clone's upstream, which the later sync calls on this clone pull
    // from and push to.
    QStringList push{"push", "--quiet", "-u", "origin", "HEAD"};
    kit::git(clone, push);
    co_return Outcome::success();
}

// Records the clone like pushToBare but pushes nothing and fails, so a test can see what
// setUpFirstMac leaves behind when publishing fails.
QCoro::Task<Outcome> refuse(fs::path clone) {
    published = clone;
    co_return Outcome::failure("Publishing refused.");
}

// True only when link is itself a symlink whose stored text equals target exactly; a regular file
// gives false, and errors go into ec, so a missing link also reads as false.
bool isLinkTo(const fs::path &link, const fs::path &target) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(link, ec)) && fs::read_symlink(link, ec) == target;
}

// Sorted names directly inside folder, without recursing; a missing folder sets ec, which ends the
// loop, so the result is an empty list and nothing is thrown.
std::vector<std::string> names(const fs::path &folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        found.push_back(it->path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// Two computers under one GitHub account: the first lives in home(), the second in otherHome(),
// both beside each other under root(), with the fake gh signed in as alice.
class ClaudeSync : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        // gh is faked before the hub is taken, so every gh command ClaudeConfig runs in a test is
        // recorded in hub.calls().
        installFakeGh();
        hub = fakeGitHub();
        hub.signIn("alice", 7);
        // Fixes the owner to alice, matching the alice/ URLs and the bare repository path used
        // throughout.
        GitHub::setOwner(QString("alice"));
        // published is a namespace-level global, so it is cleared here to keep one test's clone
        // from showing up in the next.
        published.clear();
        // Only the second home folder itself is made; AFailedCloneSaysWhyAndLeavesNoClone expects
        // otherHome()/.claude to be absent.
        fs::create_directories(otherHome());
    }

    /// A second computer: a home of its own beside the first.
    fs::path otherHome() const { return root() / "other-home"; }
    // A fresh ClaudeConfig is built on each call from the home path alone.
    ClaudeConfig first() const { return ClaudeConfig(home()); }
    ClaudeConfig second() const { return ClaudeConfig(otherHome()); }
    // The bare repository that plays alice/foldwright-claude on GitHub; tests read what was
    // published from here rather than from a clone.
    fs::path bare() const { return github() / "alice" / "foldwright-claude.git"; }
    // Results come back without the final newline: a file written as "first rules\n" compares
    // equal to "first rules", while kit::readFile keeps the \n.
    std::string onGitHub(const std::string &file) const {
        return git(bare(), {"show", QString::fromStdString("main:" + file)});
    }

    /// The first computer's settings, published to alice/foldwright-claude.
    void publishFirst() {
        kit::writeFile(home() / ".claude/CLAUDE.md", "first rules\n");
        kit::writeFile(home() / ".claude/settings.json", "{}\n");
        // The empty bare repository must exist before pushToBare pushes into it.
        makeGitHubRepo("alice", "foldwright-claude", true);
        const Outcome made = QCoro::waitFor(first().setUpFirstMac("Desk", std::nullopt, pushToBare));
        // An ASSERT in a helper returns only from the helper; the calling test carries on after a
        // failure here.
        ASSERT_TRUE(made.succeeded()) << made.text().toStdString();
    }

    // Replaced in SetUp by fakeGitHub(); the empty paths only let the fixture be constructed.
    kit::FakeGitHub hub{fs::path(), fs::path()};
};

// Finding the settings repository.

struct FindCase {
    // Also used as the test's name by the INSTANTIATE callback.
    const char *name;
    // Repository names on GitHub, turned into the listing by listOf.
    QStringList onGitHub;
    /// The legacy repository's README; none: it has no README.
    std::optional<QString> readme;
    // When set, every gh api call fails with exit 1 and HTTP 502.
    bool readmeFails;
    // The name findRemote should pick, or nullopt when it should pick none.
    std::optional<QString> found;
    // Whether exactly one README request for Claude-Config is expected; when false, no gh call at
    // all is allowed.
    bool asksForReadme;
};

// Runs the fixture once per FindCase.
class FindRemote : public ClaudeSync, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindRemote, PicksTheCurrentNameElseALegacyOneThatMentionsUs) {
    const FindCase &c = GetParam();
    // Claude-Config gets a repository on the fake hub only when a README is given; in
    // LegacyUnreadable it has none, so the README request finds nothing.
    if (c.readme) {
        kit::GitHubRepoOptions options;
        options.files = {{"README.md", c.readme->toStdString()}};
        hub.addRepo("alice", "Claude-Config", options);
    }
    // prefix true matches any call whose arguments begin with api, so the README request is the
    // one that fails.
    if (c.readmeFails) hub.failWhen({.args = {"api"}, .prefix = true, .exit = 1, .err = "HTTP 502"});

    // findRemote is handed the listing, so any gh traffic it makes can only be README lookups.
    const std::optional<RemoteRepo> found = QCoro::waitFor(ClaudeConfig::findRemote(listOf(c.onGitHub)));

    EXPECT_EQ(found ? std::optional<QString>(found->name) : std::nullopt, c.found);
    std::vector<std::vector<std::string>> asked;
    // Collects every gh call in order, so the expectation below rules out both extra and repeated
    // requests.
    for (const kit::GhCall &call : hub.calls())
        asked.push_back(call.args);
    // The raw Accept header asks GitHub for the README body as plain text rather than JSON.
    if (c.asksForReadme)
        EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{
                             {"api", "repos/alice/Claude-Config/readme", "-H", "Accept: application/vnd.github.raw"}}));
    else
        EXPECT_TRUE(asked.empty());
}

// The current name wins even when Claude-Config with an accepted README is also listed, and
// without asking for that README; the legacy name counts only with a readable README matching in
// case; a failing GitHub gives no pick; names like claude are ignored.
INSTANTIATE_TEST_SUITE_P(
    Names, FindRemote,
    ::testing::Values(FindCase{"BothNamesTakeTheCurrentOneUnasked",
                               {"site", "Claude-Config", "Foldwright-Claude"},
                               readmeMentioningUs,
                               false,
                               QString("Foldwright-Claude"),
                               false},
                      FindCase{"LegacyWithOurReadme",
                               {"site", "Claude-Config"},
                               readmeMentioningUs,
                               false,
                               QString("Claude-Config"),
                               true},
                      FindCase{"LegacyWhoseReadmeSaysFoldwrightInOtherCase",
                               {"Claude-Config"},
                               QString("synced by FOLDWRIGHT\n"),
                               false,
                               std::nullopt,
                               true},
                      FindCase{"LegacyUnreadable", {"Claude-Config"}, std::nullopt, false, std::nullopt, true},
                      FindCase{
                          "LegacyWhenGitHubFails", {"Claude-Config"}, readmeMentioningUs, true, std::nullopt, true},
                      FindCase{"Neither", {"site", "claude"}, std::nullopt, false, std::nullopt, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The first computer.

TEST_F(ClaudeSync, TheFirstComputerCommitsItsSettingsOnceAndPublishesThem) {
    // Given settings, a skill and a project memory in ~/.claude, we expect one commit holding
    // them with the two files of a new repository, handed to the publish step, and links back.
    kit::writeFile(home() / ".claude/CLAUDE.md", "my rules\n");
    kit::writeFile(home() / ".claude/settings.json", "{\"theme\": \"dark\"}\n");
    kit::writeFile(home() / ".claude/skills/tidy/SKILL.md", "tidy up\n");
    // Memory is kept under projects/<slug of the project path>; the expected tree below shows it
    // committed as memory/Documents-site for home/Documents/site.
    const std::string project =
        ClaudeConfig::slug(QString::fromStdString((home() / "Documents/site").string())).toStdString();
    kit::writeFile(home() / ".claude/projects" / project / "memory/notes.md", "remember\n");
    makeGitHubRepo("alice", "foldwright-claude", true);

    // A commit identity passed to setUpFirstMac; publishFirst passes none.
    const Git::Identity me{"Alice", "7+alice@users.noreply.github.com"};
    const Outcome made = QCoro::waitFor(first().setUpFirstMac("Desk", me, pushToBare));

    ASSERT_TRUE(made.succeeded()) << made.text().toStdString();
    // The clone lives at ~/.foldwright-claude beside ~/.claude.
    const fs::path clone = home() / ".foldwright-claude";
    EXPECT_EQ(published, clone);
    // A count of 1 means the settings, the skill, the memory, README.md and .gitignore all land in
    // a single commit.
    EXPECT_EQ(git(bare(), {"rev-list", "--count", "main"}), "1");
    EXPECT_EQ(git(bare(), {"log", "-1", "--format=%s"}), "Claude settings from Desk");
    // git lists the tree sorted; .gitignore and README.md are the two files a new repository gets,
    // and memory moves from projects/<slug>/memory to memory/<key>.
    EXPECT_EQ(git(bare(), {"ls-tree", "-r", "--name-only", "main"}),
              ".gitignore\nCLAUDE.md\nREADME.md\nmemory/Documents-site/notes.md\nsettings.json\nskills/tidy/SKILL.md");
    EXPECT_EQ(onGitHub(".gitignore"), ".DS_Store");
    EXPECT_EQ(kit::readFile(clone / ".gitignore"), ".DS_Store\n");
    EXPECT_EQ(kit::readFile(clone / "README.md"),
              "# Claude settings\n\nClaude Code instructions, settings, skills and memory, shared between Macs by "
              "Foldwright.\n");
    // Links point into the clone, so edits made in ~/.claude edit the clone; skills becomes one
    // link for the whole folder.
    EXPECT_TRUE(isLinkTo(home() / ".claude/CLAUDE.md", clone / "CLAUDE.md"));
    EXPECT_TRUE(isLinkTo(home() / ".claude/skills", clone / "skills"));
    // Reading through the link gives back the original content, so nothing was lost in the move.
    EXPECT_EQ(kit::readFile(home() / ".claude/CLAUDE.md"), "my rules\n");
}

TEST_F(ClaudeSync, AFailedPublishKeepsTheCommittedClone) {
    kit::writeFile(home() / ".claude/CLAUDE.md", "my rules\n");
    const Outcome made = QCoro::waitFor(first().setUpFirstMac("Desk", std::nullopt, refuse));
    // The publish step's failure text comes back unchanged as the Outcome.
    EXPECT_EQ(made, Outcome::failure("Publishing refused."));
    const fs::path clone = home() / ".foldwright-claude";
    // The local commit alone counts as set up, even though nothing reached GitHub.
    EXPECT_TRUE(first().isSetUp());
    EXPECT_EQ(git(clone, {"log", "-1", "--format=%s"}), "Claude settings from Desk");
    EXPECT_EQ(kit::readFile(home() / ".claude/CLAUDE.md"), "my rules\n");

    // Trying again on a clone that is there commits what changed since and publishes again.
    kit::writeFile(home() / ".claude/CLAUDE.md", "newer rules\n");
    // Created only now, since refuse never pushed anything.
    makeGitHubRepo("alice", "foldwright-claude", true);
    // The second call finds the clone in place and commits only what changed before publishing.
    const Outcome again = QCoro::waitFor(first().setUpFirstMac("Desk", std::nullopt, pushToBare));
    EXPECT_TRUE(again.succeeded()) << again.text().toStdString();
    EXPECT_EQ(onGitHub("CLAUDE.md"), "newer rules");
    // Two commits on main: the first local one and one for the newer CLAUDE.md, pushed together.
    EXPECT_EQ(git(bare(), {"rev-list", "--count", "main"}), "2");
}

// Joining from GitHub.

TEST_F(ClaudeSync, ASecondComputerClonesAndLinksKeepingItsOwnFileAside) {
    publishFirst();
    const fs::path there = otherHome();
    // The second computer's own CLAUDE.md, which the join must set aside rather than overwrite.
    kit::writeFile(there / ".claude/CLAUDE.md", "second's own rules\n");
    kit::writeFile(there / ".claude/skills/mine/SKILL.md", "only here\n");

    const Outcome joined = QCoro::waitFor(second().setUpFromGitHub("https://github.com/alice/foldwright-claude"));

    ASSERT_TRUE(joined.succeeded()) << joined.text().toStdString();
    const fs::path clone = there / ".foldwright-claude";
    EXPECT_TRUE(isLinkTo(there / ".claude/CLAUDE.md", clone / "CLAUDE.md"));
    EXPECT_TRUE(isLinkTo(there / ".claude/settings.json", clone / "settings.json"));
    // Through the new link the second computer now sees the first computer's rules.
    EXPECT_EQ(kit::readFile(there / ".claude/CLAUDE.md"), "first rules\n");
    // A skill only this computer had moves into the clone's skills folder instead of being set
    // aside.
    EXPECT_EQ(kit::readFile(clone / "skills/mine/SKILL.md"), "only here\n");
    // Exactly one backup: the replaced CLAUDE.md, named with the CLAUDE.md.before-claude-config-
    // prefix and a suffix the test does not pin down.
    const std::vector<std::string> aside = names(there / ".claude/backups");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].rfind("CLAUDE.md.before-claude-config-", 0), 0u);
    EXPECT_EQ(kit::readFile(there / ".claude/backups" / aside[0]), "second's own rules\n");
    EXPECT_TRUE(fs::exists(there / ".claude/.foldwright-linked"));
}

TEST_F(ClaudeSync, AFailedCloneSaysWhyAndLeavesNoClone) {
    // No repository of that name exists on the fake GitHub, so the clone fails.
    const Outcome joined = QCoro::waitFor(second().setUpFromGitHub("https://github.com/alice/nothing-here"));
    EXPECT_FALSE(joined.succeeded());
    // The text is git's own fatal: line, passed through as is.
    EXPECT_TRUE(joined.text().startsWith("fatal:")) << joined.text().toStdString();
    EXPECT_FALSE(second().isSetUp());
    // Not even ~/.claude is created, because linking never starts after a failed clone.
    EXPECT_FALSE(fs::exists(otherHome() / ".claude"));
}

// With a clone already in place the URL is not used: nothing-here does not exist, yet joining
// succeeds by only relinking.
TEST_F(ClaudeSync, ACloneThatIsThereIsOnlyLinked) {
    publishFirst();
    const std::string head = git(home() / ".foldwright-claude", {"rev-parse", "HEAD"});
    // The link is removed so the test can see it made again.
    fs::remove(home() / ".claude/CLAUDE.md");
    const Outcome joined = QCoro::waitFor(first().setUpFromGitHub("https://github.com/alice/nothing-here"));
    EXPECT_TRUE(joined.succeeded());
    EXPECT_TRUE(isLinkTo(home() / ".claude/CLAUDE.md", home() / ".foldwright-claude/CLAUDE.md"));
    // HEAD is unchanged, so no commit or checkout happened during the join.
    EXPECT_EQ(git(home() / ".foldwright-claude", {"rev-parse", "HEAD"}), head);
}

// Keeping in step.

TEST_F(ClaudeSync, SyncWithoutACloneDoesNothing) {
    // Without a clone, sync reports success, creates nothing on disk and runs no gh command.
    EXPECT_TRUE(QCoro::waitFor(first().sync("Desk", std::nullopt, true)).succeeded());
    EXPECT_FALSE(fs::exists(home() / ".claude"));
    EXPECT_TRUE(hub.calls().empty());
}

TEST_F(ClaudeSync, SyncTakesInGitHubsChangesSendsItsOwnAndMergesBoth) {
    publishFirst();
    ASSERT_TRUE(QCoro::waitFor(second().setUpFromGitHub("https://github.com/alice/foldwright-claude")).succeeded());
    const fs::path there = otherHome();

    // Behind: the second computer's change reaches the first, and a new memory gets its link.
    kit::writeFile(there / ".claude/CLAUDE.md", "rules from the second\n");
    // The memory key for the project at Documents/site, as in the first-computer test.
    const std::string key = "Documents-site";
    // Written straight into the clone, since the second computer has no project memory linked for
    // this key.
    kit::writeFile(there / ".foldwright-claude/memory" / key / "notes.md", "remember\n");
    ASSERT_TRUE(QCoro::waitFor(second().sync("Laptop", std::nullopt, true)).succeeded());
    EXPECT_EQ(onGitHub("CLAUDE.md"), "rules from the second");
    // The commit message names the computer passed to sync.
    EXPECT_EQ(git(bare(), {"log", "-1", "--format=%s"}), "Claude settings from Laptop");

    // The first computer pulls; its CLAUDE.md link now shows the new content because the clone it
    // points into was updated.
    ASSERT_TRUE(QCoro::waitFor(first().sync("Desk", std::nullopt, true)).succeeded());
    EXPECT_EQ(kit::readFile(home() / ".claude/CLAUDE.md"), "rules from the second\n");
    // The new memory is linked under the first computer's projects folder by the slug of its own
    // home path.
    const fs::path project =
        home() / ".claude/projects" /
        ClaudeConfig::slug(QString::fromStdString((home() / "Documents/site").string())).toStdString();
    EXPECT_EQ(kit::readFile(project / "memory/notes.md"), "remember\n");

    // Both: each side changed another file; both changes end up on GitHub and on each computer.
    kit::writeFile(home() / ".claude/settings.json", "{\"from\": \"desk\"}\n");
    kit::writeFile(there / ".claude/CLAUDE.md", "newest rules\n");
    ASSERT_TRUE(QCoro::waitFor(second().sync("Laptop", std::nullopt, true)).succeeded());
    const Outcome merged = QCoro::waitFor(first().sync("Desk", std::nullopt, true));
    ASSERT_TRUE(merged.succeeded()) << merged.text().toStdString();
    EXPECT_EQ(onGitHub("CLAUDE.md"), "newest rules");
    EXPECT_EQ(onGitHub("settings.json"), "{\"from\": \"desk\"}");
    EXPECT_EQ(kit::readFile(home() / ".claude/CLAUDE.md"), "newest rules\n");

    // Up to date: nothing to do.
    const std::string head = git(bare(), {"rev-parse", "main"});
    ASSERT_TRUE(QCoro::waitFor(first().sync("Desk", std::nullopt, true)).succeeded());
    EXPECT_EQ(git(bare(), {"rev-parse", "main"}), head);
}

TEST_F(ClaudeSync, TheSameFileChangedOnBothSidesIsKeptHereWithTheSyncSentence) {
    publishFirst();
    ASSERT_TRUE(QCoro::waitFor(second().setUpFromGitHub("https://github.com/alice/foldwright-claude")).succeeded());
    kit::writeFile(otherHome() / ".claude/CLAUDE.md", "second's rules\n");
    ASSERT_TRUE(QCoro::waitFor(second().sync("Laptop", std::nullopt, true)).succeeded());

    kit::writeFile(home() / ".claude/CLAUDE.md", "desk's rules\n");
    const Outcome synced = QCoro::waitFor(first().sync("Desk", std::nullopt, true));
    // The same file changed on both sides fails with the shared GitSentences text; the local edit
    // stays here and GitHub keeps the other side's.
    EXPECT_EQ(synced, Outcome::failure(GitSentences::syncConflict));
    EXPECT_EQ(kit::readFile(home() / ".claude/CLAUDE.md"), "desk's rules\n");
    EXPECT_EQ(onGitHub("CLAUDE.md"), "second's rules");
}

TEST_F(ClaudeSync, TwoComputersSharingSettingsKeepOneHookThatRunsEachOnesOwnApp) {
    // Given two computers that share settings.json, each starting its app (which puts the Stop
    // hook in) and syncing, we expect one hook entry whose text never changes again, and that
    // text, run on each computer, reaching that computer's own app.
    publishFirst();
    const fs::path there = otherHome();
    // Stands for the app starting on one computer: updates that home's settings.json with the hook
    // command.
    const auto start = [](const fs::path &person) {
        return HookInstaller::update(person / ".claude/settings.json", true, HookInstaller::command());
    };
    EXPECT_EQ(start(home()), HookInstaller::Result::Written);
    ASSERT_TRUE(QCoro::waitFor(first().sync("Desk", std::nullopt, true)).succeeded());
    // The settings as published once the hook went in; every later step must leave this text as it
    // is.
    const std::string shared = onGitHub("settings.json");

    // The second computer had a hook of an older version, naming its own path.
    const nlohmann::json older = {
        {"hooks",
         {{"Stop",
           nlohmann::json::array({{{"hooks", nlohmann::json::array({{{"type", "command"},
                                                                     {"command", "\"" + there.string() +
                                                                                     "/Applications/Foldwright.app/"
                                                                                     "bin/foldwright\" "
                                                                                     "--autosave-hook; exit 0"},
                                                                     {"timeout", 5}}})}}})}}}};
    kit::writeFile(there / ".claude/settings.json", older.dump(2));
    // Joining replaces the older settings with a link to the shared file.
    ASSERT_TRUE(QCoro::waitFor(second().setUpFromGitHub("https://github.com/alice/foldwright-claude")).succeeded());
    // Unchanged right after joining: the shared hook text already serves this computer.
    EXPECT_EQ(start(there), HookInstaller::Result::Unchanged);
    ASSERT_TRUE(QCoro::waitFor(second().sync("Laptop", std::nullopt, true)).succeeded());
    EXPECT_EQ(start(home()), HookInstaller::Result::Unchanged);
    ASSERT_TRUE(QCoro::waitFor(first().sync("Desk", std::nullopt, true)).succeeded());
    EXPECT_EQ(start(there), HookInstaller::Result::Unchanged);

    EXPECT_EQ(onGitHub("settings.json"), shared);
    // Two commits: the first publish and the one sync that brought in the hook.
    EXPECT_EQ(git(bare(), {"rev-list", "--count", "main"}), "2") << "the settings were committed once";
    const nlohmann::json settings = nlohmann::json::parse(shared);
    // One Stop entry holding one hook, so neither computer added its own.
    ASSERT_EQ(settings["hooks"]["Stop"].size(), 1u);
    ASSERT_EQ(settings["hooks"]["Stop"][0]["hooks"].size(), 1u);

    // Runs the command exactly as it stands in each computer's own settings, against a small
    // script at that home's app path.
    for (const fs::path &person : {home(), there}) {
        SCOPED_TRACE(person.string());
        const fs::path app = person / "Applications/Foldwright.app/bin/foldwright";
        const fs::path record = person / "ran.txt";
        // The script writes its own path ($0) and its arguments to ran.txt.
        kit::writeFile(app, "#!/bin/sh\nprintf '%s %s' \"$0\" \"$*\" > '" + record.string() + "'\n");
        // owner_all includes execute, so sh can run the script.
        fs::permissions(app, fs::perms::owner_all);
        const nlohmann::json mine = nlohmann::json::parse(kit::readFile(person / ".claude/settings.json"));
        const QString line = QString::fromStdString(mine["hooks"]["Stop"][0]["hooks"][0]["command"].get<std::string>());
        const QStringList args{"-c", line};
        const Shell::Environment env{{"HOME", QString::fromStdString(person.string())}};
        // HOME points at this computer's home, so a command that finds the app through HOME
        // reaches this computer's script.
        const ShellResult ran = QCoro::waitFor(Shell::run("/bin/sh", args, person, env, std::nullopt, 30));
        EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
        // The same shared line reaches each computer's own app with --autosave-hook.
        EXPECT_EQ(kit::readFile(record), app.string() + " --autosave-hook");
    }
}

TEST_F(ClaudeSync, AComputerWithAutoSaveOffLeavesTheSharedHookToTheOthers) {
    // Given two computers sharing settings.json, the first with auto-save on and the second
    // with it off, we expect the hook to stay on GitHub through both starts and syncs, and
    // neither computer to change the file again.
    publishFirst();
    // With auto-save on, follow writes the hook into the first computer's settings.
    ASSERT_EQ(HookInstaller::follow(first(), true, HookInstaller::command()), HookInstaller::Result::Written);
    ASSERT_TRUE(QCoro::waitFor(first().sync("Desk", std::nullopt, true)).succeeded());
    const std::string withHook = onGitHub("settings.json");
    const std::string commits = git(bare(), {"rev-list", "--count", "main"});

    ASSERT_TRUE(QCoro::waitFor(second().setUpFromGitHub("https://github.com/alice/foldwright-claude")).succeeded());
    // With auto-save off, the second computer reports Shared and leaves the hook that the first
    // put in.
    EXPECT_EQ(HookInstaller::follow(second(), false, HookInstaller::command()), HookInstaller::Result::Shared);
    ASSERT_TRUE(QCoro::waitFor(second().sync("Laptop", std::nullopt, true)).succeeded());
    EXPECT_EQ(HookInstaller::follow(first(), true, HookInstaller::command()), HookInstaller::Result::Unchanged);
    ASSERT_TRUE(QCoro::waitFor(first().sync("Desk", std::nullopt, true)).succeeded());

    EXPECT_EQ(onGitHub("settings.json"), withHook);
    EXPECT_EQ(git(bare(), {"rev-list", "--count", "main"}), commits) << "nothing flipped back and forth";
    // The second computer's file is the shared text plus the final newline that onGitHub trims.
    EXPECT_EQ(kit::readFile(otherHome() / ".claude/settings.json"), withHook + "\n");
}

// A set-up cut off half-way.

class CutOffSetUp : public ClaudeSync, public ::testing::WithParamInterface<kit::GitStep> {};

TEST_P(CutOffSetUp, IsMadeAgainWholeKeepingThisComputersOwnFiles) {
    // Given a second computer whose set-up (the app and its git) is killed during the clone's
    // fetch, or during its checkout after a third of the memory was written, we expect the next
    // set-up to end with a whole clone of GitHub's branch, all the memory linked, this
    // computer's own files kept, nothing of the cut-off run left, and its changes reaching GitHub.
    for (const std::string project : {"a", "b", "c"})
        kit::writeFile(kit::memoryNotes(home(), project), "memory of " + project + "\n");
    publishFirst();
    const fs::path there = otherHome();
    kit::writeFile(there / ".claude/CLAUDE.md", "second's own rules\n");
    kit::writeFile(there / ".claude/skills/mine/SKILL.md", "only here\n");
    const QString url = "https://github.com/alice/foldwright-claude";
    // The same file path is given to both killGitAt and the runner.
    const fs::path pidFile = root() / "runner.pid";

    // The glob names project b's memory, the point the test's own comment places after a third of
    // the memory.
    killGitAt(GetParam(), pidFile, "memory/Documents-b/**");
    // The set-up runs in a separate process, so killing it leaves the test process running.
    const ShellResult killed = kit::runNow(FOLDWRIGHT_CLAUDE_SETUP_RUNNER, {QString::fromStdString(there.string()), url,
                                                                            QString::fromStdString(pidFile.string())});
    // Git is let run again before the retry below.
    letGitRun();
    // The status holds the signal, showing the runner was killed rather than having failed on its
    // own.
    ASSERT_EQ(killed.status, SIGKILL) << killed.err.toStdString();
    EXPECT_FALSE(second().isSetUp()) << "a cut-off clone is no set-up";
    // An empty link() means nothing of ~/.claude was linked yet.
    EXPECT_TRUE(second().link().isEmpty());
    EXPECT_EQ(kit::readFile(there / ".claude/CLAUDE.md"), "second's own rules\n") << "nothing linked into it";

    const Outcome joined = QCoro::waitFor(second().setUpFromGitHub(url));

    ASSERT_TRUE(joined.succeeded()) << joined.text().toStdString();
    const fs::path clone = there / ".foldwright-claude";
    // A whole clone: HEAD is GitHub's main, and no tracked file is missing or modified.
    EXPECT_EQ(git(clone, {"rev-parse", "HEAD"}), git(bare(), {"rev-parse", "main"}));
    EXPECT_EQ(git(clone, {"status", "--porcelain", "--untracked-files=no"}), "") << "every file checked out";
    for (const std::string project : {"a", "b", "c"})
        EXPECT_EQ(kit::readFile(kit::memoryNotes(there, project)), "memory of " + project + "\n") << project;
    EXPECT_TRUE(isLinkTo(there / ".claude/CLAUDE.md", clone / "CLAUDE.md"));
    EXPECT_EQ(kit::readFile(there / ".claude/CLAUDE.md"), "first rules\n");
    const std::vector<std::string> aside = names(there / ".claude/backups");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(kit::readFile(there / ".claude/backups" / aside[0]), "second's own rules\n");
    // Only .claude and the clone are left in the second home; no leftovers of the cut-off run.
    EXPECT_EQ(names(there), (std::vector<std::string>{".claude", ".foldwright-claude"})) << "no leftovers";

    // The kept skill reaches GitHub, while CLAUDE.md stays the first computer's.
    ASSERT_TRUE(QCoro::waitFor(second().sync("Laptop", std::nullopt, true)).succeeded());
    EXPECT_EQ(onGitHub("skills/mine/SKILL.md"), "only here");
    EXPECT_EQ(onGitHub("CLAUDE.md"), "first rules");
}

INSTANTIATE_TEST_SUITE_P(Steps, CutOffSetUp, ::testing::Values(kit::GitStep::fetch, kit::GitStep::checkout),
                         [](const auto &info) { return kit::stepName(info.param); });

TEST_F(ClaudeSync, ClonesMadeBeforeSetUpsWereMarkedAreMarkedOnlyWhenWhole) {
    // Given clones in every shape an earlier version could leave, we expect the whole ones marked
    // as set up and the cut-off ones (GitHub's commit never arrived or never checked out) not.
    publishFirst();
    const QString url = "https://github.com/alice/foldwright-claude";
    const fs::path clone = otherHome() / ".foldwright-claude";
    // Clones with plain git while git is set to be killed at step, leaving a cut-off clone.
    const auto cloneKilledAt = [&](kit::GitStep step) {
        killGitAt(step);
        kit::runNow("/usr/bin/git", {"clone", "--quiet", url, QString::fromStdString(clone.string())});
        letGitRun();
    };
    // make builds one shape of clone; whole is what isSetUp must say after settle.
    struct Case {
        const char *name;
        std::function<void()> make;
        bool whole;
    };
    // Four whole shapes and three cut-off ones; a local commit made after a killed fetch still
    // leaves the clone not whole.
    const std::vector<Case> cases{
        {"GitHub's",
         [&] {
             git(otherHome(), {"clone", "--quiet", url, QString::fromStdString(clone.string())});
         },
         true},
        {"behind GitHub",
         [&] {
             git(otherHome(), {"clone", "--quiet", url, QString::fromStdString(clone.string())});
             // GitHub moves ahead, and the clone fetches it without merging, so it is behind.
             commitOnGitHub("alice", "foldwright-claude");
             git(clone, {"fetch", "--quiet"});
         },
         true},
        {"a first computer's, never published",
         [&] {
             // A local repository with one commit and no remote at all.
             fs::create_directories(clone);
             git(clone, {"init", "--quiet"});
             commitFile(clone, "CLAUDE.md", "mine\n");
         },
         true},
        {"a first computer's, published without an upstream",
         [&] {
             git(otherHome(), {"clone", "--quiet", url, QString::fromStdString(clone.string())});
             // Published, but with no upstream set.
             git(clone, {"branch", "--unset-upstream"});
         },
         true},
        {"killed during its fetch", [&] { cloneKilledAt(kit::GitStep::fetch); }, false},
        {"killed during its fetch, then committed alone",
         [&] {
             cloneKilledAt(kit::GitStep::fetch);
             commitFile(clone, "CLAUDE.md", "mine\n");
         },
         false},
        {"killed during its checkout", [&] { cloneKilledAt(kit::GitStep::checkout); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case so one case's shape does not carry into the next.
        fs::remove_all(clone);
        c.make();
        // Every shape starts as a clone not yet marked set up; settle alone decides.
        ASSERT_TRUE(second().hasClone());
        EXPECT_FALSE(second().isSetUp());

        // The Outcome is ignored here; only the mark that settle leaves is checked.
        QCoro::waitFor(second().settle());

        EXPECT_EQ(second().isSetUp(), c.whole);
    }
}
