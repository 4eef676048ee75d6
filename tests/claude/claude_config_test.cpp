/*
 * Tests ClaudeConfig in two halves. The slug and key tests need no files: slug turns an absolute
 * path into a folder name, and memoryKey and projectFolder translate such a name into a key that
 * holds on any computer and back again, checked with two configs that differ in home and projects
 * folder. The layout tests run in a kit::TempHome. There, which older items exist decides between
 * the older and newer repository names, a .git item decides whether a clone exists, and shared()
 * follows the home, ProjectsFolder and CLAUDE_CONFIG_DIR.
 */
#include "claude/claude_config.h"
#include "claude/hook_installer.h"
#include "kit/temp_home.h"
#include "platform/projects_folder.h"

namespace fs = std::filesystem;

namespace {

// Two computers: user1 keeps projects in Documents, user2 in Code.
const ClaudeConfig first("/Users/user1", fs::path("/Users/user1/Documents"));
const ClaudeConfig second("/Users/user2", fs::path("/Users/user2/Code"));

// Each character that is not an ASCII letter or digit becomes one '-', with no merging of runs. A
// character is counted as it is seen, so e plus a combining accent, or an emoji, becomes a single
// '-'.
TEST(ClaudeConfigSlug, KeepsAsciiLettersAndDigitsOnly) {
    const std::vector<std::pair<QString, QString>> cases{
        {"/Users/user1/Documents", "-Users-user1-Documents"},
        {"a b.c", "a-b-c"},
        {"Entwürfe", "Entw-rfe"},
        {QString::fromUtf8("Cafe\u0301"), "Caf-"}, // e + combining accent is one character
        {QString::fromUtf8("x\U0001F600y"), "x-y"},
        {"a_b-c\n9", "a-b-c-9"},
        {"", ""},
    };
    for (const auto &[text, slug] : cases)
        EXPECT_EQ(ClaudeConfig::slug(text), slug) << text.toStdString();
}

// A folder below the projects folder keys as rootKey plus the rest, and any other folder below the
// home keys as what follows the home slug and its '-'. The home itself and folders outside it have
// no key. "-Users-user10-x" shows that matching needs the '-' after "-Users-user1", not just a
// shared prefix.
TEST(ClaudeConfigKeys, MemoryOfTheProjectsFolderIsKeyedRelativeToIt) {
    EXPECT_EQ(first.homeSlug(), "-Users-user1");
    EXPECT_EQ(first.rootSlug(), "-Users-user1-Documents");
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"-Users-user1-Documents", QString("Documents")},
        {"-Users-user1-Documents-web-site", QString("Documents-web-site")},
        {"-Users-user1-Desktop-notes", QString("Desktop-notes")},
        {"-Users-user1", std::nullopt},
        {"-private-tmp-x", std::nullopt},
        {"-Users-user10-x", std::nullopt},
    };
    for (const auto &[folder, key] : cases)
        EXPECT_EQ(first.memoryKey(folder), key) << folder.toStdString();
}

// projectFolder reverses the key on this computer: "Documents-web-site" becomes user2's root slug
// "-Users-user2-Code" plus "-web-site", and a key without the Documents prefix goes below the home
// slug.
TEST(ClaudeConfigKeys, AnotherComputerMapsTheKeysToItsOwnFolders) {
    EXPECT_EQ(second.projectFolder("Documents"), "-Users-user2-Code");
    EXPECT_EQ(second.projectFolder("Documents-web-site"), "-Users-user2-Code-web-site");
    EXPECT_EQ(second.projectFolder("Desktop-notes"), "-Users-user2-Desktop-notes");
    // user2's Documents is not its projects folder: keyed by the home rule, mapped below Code.
    const auto key = second.memoryKey("-Users-user2-Documents-old");
    EXPECT_EQ(key, QString("Documents-old"));
    EXPECT_EQ(second.projectFolder(*key), "-Users-user2-Code-old");
}

// The projects folder is normalized lexically ("Code/.." and the trailing slash drop out) before
// slugging, and its keys still begin with rootKey, not with "Projects". A trailing slash on the
// home is kept and leaves a trailing '-'.
TEST(ClaudeConfigKeys, TheProjectsFolderIsStandardizedTheHomeIsNot) {
    const ClaudeConfig c("/Users/u", fs::path("/Users/u/Code/../Projects/"));
    EXPECT_EQ(c.rootSlug(), "-Users-u-Projects");
    EXPECT_EQ(c.memoryKey("-Users-u-Projects-site"), QString("Documents-site"));
    EXPECT_EQ(ClaudeConfig("/Users/u/").homeSlug(), "-Users-u-");
}

TEST(ClaudeConfigKeys, WithoutAProjectsFolderDocumentsIsUsed) {
    const ClaudeConfig c("/Users/user1");
    EXPECT_EQ(c.projectsRoot, fs::path("/Users/user1/Documents"));
    EXPECT_EQ(c, first);
    EXPECT_STREQ(ClaudeConfig::repoName, "foldwright-claude");
    EXPECT_STREQ(ClaudeConfig::legacyRepoName, "claude-config");
    EXPECT_STREQ(ClaudeConfig::rootKey, "Documents");
}

// The fixture gives each test its own temporary home() and a root() beside it.
class ClaudeConfigLayout : public kit::TempHome {};

// The older names win only when the older marker file in .claude and the older clone's .git both
// exist. Each on its own leaves the newer names.
TEST_F(ClaudeConfigLayout, TheOlderNamesOnlyWhenBothOlderItemsExist) {
    const ClaudeConfig c(home());
    EXPECT_EQ(c.claudeDir(), home() / ".claude");
    EXPECT_EQ(c.repoDir(), home() / ".foldwright-claude");
    EXPECT_EQ(c.marker(), home() / ".claude" / ".foldwright-linked");
    EXPECT_FALSE(c.isSetUp());

    kit::writeFile(home() / ".claude" / ".claude-config-linked", "");
    EXPECT_EQ(c.repoDir(), home() / ".foldwright-claude") << "the older marker alone";
    fs::remove(home() / ".claude" / ".claude-config-linked");
    fs::create_directories(home() / ".claude-config" / ".git");
    EXPECT_EQ(c.repoDir(), home() / ".foldwright-claude") << "the older clone alone";

    kit::writeFile(home() / ".claude" / ".claude-config-linked", "");
    EXPECT_TRUE(c.usesLegacyDir());
    EXPECT_EQ(c.repoDir(), home() / ".claude-config");
    EXPECT_EQ(c.marker(), home() / ".claude" / ".claude-config-linked");
    EXPECT_TRUE(c.hasClone());
}

TEST_F(ClaudeConfigLayout, ACloneIsThereWhenItHasAGitItemAndSetUpOnceMarked) {
    const ClaudeConfig c(home());
    fs::create_directories(root() / "elsewhere");
    // A .git that is a file with a "gitdir:" line counts as a clone, and markSetUp writes its mark
    // into the git folder that the line names.
    kit::writeFile(home() / ".foldwright-claude" / ".git", "gitdir: " + (root() / "elsewhere").string() + "\n");
    EXPECT_TRUE(c.hasClone());
    EXPECT_FALSE(c.isSetUp()) << "a clone whose set-up did not finish";
    ClaudeConfig::markSetUp(c.repoDir());
    EXPECT_TRUE(c.isSetUp());
    EXPECT_TRUE(fs::exists(root() / "elsewhere" / "foldwright-set-up")) << "the mark is in its git folder";
}

TEST_F(ClaudeConfigLayout, SharedFollowsTheHomeAndTheProjectsFolder) {
    // Each call builds from the current home and projects folder setting, so a later
    // ProjectsFolder::set shows up at once.
    EXPECT_EQ(ClaudeConfig::shared(), ClaudeConfig(home(), home() / "Documents"));
    ProjectsFolder::set(home() / "Code");
    EXPECT_EQ(ClaudeConfig::shared().projectsRoot, home() / "Code");
}

TEST_F(ClaudeConfigLayout, ClaudeCodesFolderFollowsClaudeConfigDirWhereClaudeCodeDoes) {
    // Given CLAUDE_CONFIG_DIR in the environment, we expect the settings sharing and the hook
    // installer to use the folder Claude Code uses; a value Claude Code would read against each
    // project's own folder leaves the usual one.
    const std::vector<std::pair<std::optional<std::string>, fs::path>> cases{
        {std::nullopt, home() / ".claude"},
        {"", home() / ".claude"},
        {"relative/claude", home() / ".claude"},
        {(root() / "dotfiles/claude").string(), root() / "dotfiles/claude"},
        {(root() / "dotfiles/./claude/").string(), root() / "dotfiles/claude"},
    };
    for (const auto &[value, folder] : cases) {
        // Labels any failure in this pass with the value under test.
        SCOPED_TRACE(value.value_or("(unset)"));
        setEnv("CLAUDE_CONFIG_DIR", value);
        const ClaudeConfig shared = ClaudeConfig::shared();
        EXPECT_EQ(shared.claudeDir(), folder);
        EXPECT_EQ(shared.marker(), folder / ".foldwright-linked");
        EXPECT_EQ(shared.repoDir(), home() / ".foldwright-claude") << "the clone stays in the home folder";
        EXPECT_EQ(HookInstaller::settingsFile(), folder / "settings.json");
    }
}

} // namespace
