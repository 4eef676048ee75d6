// `foldwright --uninstall`, run as the built program in a home of its own whose Claude settings
// are shared through a clone of the settings repository.

#include "claude/claude_config.h"
#include "claude/hook_installer.h"
#include "kit/git_fixture.h"
#include "platform/login_item.h"

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

class Uninstall : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        // The shared settings as every computer with Foldwright installed has them: another
        // setting and our Stop hook beside another tool's.
        settings = {
            {"model", "opus"},
            {"hooks",
             {{"Stop",
               {{{"hooks", {{{"type", "command"}, {"command", "notify-done"}}}}},
                {{"hooks",
                  {{{"type", "command"}, {"command", HookInstaller::command().toStdString()}, {"timeout", 5}}}}}}}}}};
        kit::GitHubRepoOptions options;
        options.files = {{"settings.json", settings.dump(2) + "\n"},
                         {"CLAUDE.md", "Be brief.\n"},
                         {"skills/deploy/SKILL.md", "deploy\n"}};
        fakeGitHub().addRepo("alice", "foldwright-claude", options);
        cloneFromGitHub("alice", "foldwright-claude", clone());
        ClaudeConfig::markSetUp(clone()); // as a finished set-up leaves it
        ClaudeConfig(home()).link();
        ASSERT_TRUE(fs::is_symlink(claude() / "settings.json"));
        ASSERT_FALSE(LoginItem::enable(QString("/opt/Foldwright.app/bin/foldwright")));
    }

    fs::path claude() const { return home() / ".claude"; }
    fs::path clone() const { return home() / ".foldwright-claude"; }
    ShellResult uninstall() { return kit::runNow(QString(FOLDWRIGHT_EXE), {"--uninstall"}, home()); }

    nlohmann::json settings;
};

TEST_F(Uninstall, ClaudeCodeKeepsItsSettingsWithoutOurHookAndNothingOfOursStays) {
    // Given the clone all on GitHub, we expect Claude Code's items to be plain copies, our hook
    // gone from this computer's settings (the other tool's and the other setting kept), the login
    // item and the clone gone, and exit code 0.
    const ShellResult r = uninstall();
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Claude Code's settings are its own again: 3 links into ~/.foldwright-claude are copies of "
                     "what they led to now.\n"
                     "Took the auto-save hook out of ~/.claude/settings.json.\n"
                     "Foldwright no longer opens at login.\n"
                     "Removed ~/.foldwright-claude, the copy of your shared Claude settings; GitHub keeps them.\n");

    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(claude() / "settings.json")));
    nlohmann::json expected = settings;
    expected["hooks"]["Stop"].erase(1);
    EXPECT_EQ(nlohmann::json::parse(kit::readFile(claude() / "settings.json")), expected);
    EXPECT_EQ(kit::readFile(claude() / "CLAUDE.md"), "Be brief.\n");
    EXPECT_EQ(kit::readFile(claude() / "skills" / "deploy" / "SKILL.md"), "deploy\n");
    EXPECT_FALSE(fs::exists(claude() / ".foldwright-linked"));
    EXPECT_FALSE(fs::exists(LoginItem::file()));
    EXPECT_FALSE(fs::exists(clone()));

    // Run again, it finds nothing left to do.
    const ShellResult again = uninstall();
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "Nothing of Foldwright was left in Claude Code's settings.\n");
}

TEST_F(Uninstall, ACloneWithSettingsNotOnGitHubStays) {
    // Given an edit of the shared CLAUDE.md that was never published, we expect this computer to
    // keep it in its copy and the clone to stay, named in a sentence.
    kit::writeFile(claude() / "CLAUDE.md", "Be brief. Really.\n"); // through the link, into the clone
    const ShellResult r = uninstall();
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_NE(r.out.indexOf("Kept ~/.foldwright-claude: it holds Claude settings that aren't on GitHub. Claude Code "
                            "no longer uses it; delete it once you don't need them.\n"),
              -1)
        << r.out.toStdString();
    EXPECT_EQ(kit::readFile(claude() / "CLAUDE.md"), "Be brief. Really.\n");
    EXPECT_EQ(kit::readFile(clone() / "CLAUDE.md"), "Be brief. Really.\n");
    EXPECT_NE(kit::readFile(clone() / "settings.json").find("--autosave-hook"), std::string::npos)
        << "the shared file keeps the hook for the other computers";
}

} // namespace
