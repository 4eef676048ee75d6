/*
 * Checks how the hook installer edits settings.json under a temporary home. Each test builds a
 * file, folder, link, pipe or unreadable file there, then calls HookInstaller::update, follow or
 * set. It then compares the result's bytes, parsed JSON, inode, mode and any leftover files with
 * what it expects. The HookInstaller_ fixture supplies the settings path and small read and write
 * helpers. One parameterised fixture runs the generated command under two shells, another feeds
 * bytes that are not a JSON object, and warnings are caught through a Qt message handler that
 * fills a global vector.
 */
#include "claude/claude_config.h"
#include "claude/hook_installer.h"
#include "kit/file_access.h"
#include "kit/temp_home.h"
#include "tools/shell.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

/// Our Stop entry as the installer writes it.
json ourEntry(const QString &hookCommand = HookInstaller::command()) {
    // nlohmann::json keeps object keys sorted, so this entry dumps as command, timeout, type. That
    // is the order the byte-exact expectation in NoFileAndSwitchOnCreatesOnlyOurHook spells out.
    return {{"hooks", json::array({{{"type", "command"}, {"command", hookCommand.toStdString()}, {"timeout", 5}}})}};
}

// Yields 0 when stat fails, so two missing paths would compare equal; it is only called on files
// that exist.
ino_t inodeOf(const fs::path &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class HookInstaller_ : public kit::TempHome {
protected:
    fs::path settings() const { return home() / ".claude" / "settings.json"; }
    // Always passes the real generated command, so every expectation built with ourEntry() matches
    // what update writes.
    void update(bool enabled) { HookInstaller::update(settings(), enabled, HookInstaller::command()); }
    // json::parse throws on malformed text, so any test reading through this also fails if the
    // installer left invalid JSON behind.
    json read() const { return json::parse(kit::readFile(settings())); }
    // Uses a four-space indent unlike the installer's two, so tests that seed through write
    // compare parsed values, never bytes.
    void write(const json &value) { kit::writeFile(settings(), value.dump(4)); }
    /// Files in .claude besides the settings: a failed or refused write must leave nothing behind.
    std::vector<std::string> strays() const {
        std::vector<std::string> names;
        // directory_iterator throws when .claude is absent, so callers create the folder before
        // asking for strays.
        for (const auto &entry : fs::directory_iterator(home() / ".claude"))
            if (entry.path().filename() != "settings.json") names.push_back(entry.path().filename().string());
        return names;
    }
};

// The loop tries the home install, then the system one, and runs the first that is executable.
// Both the found branch and the fall-through end in exit 0, so the app's own exit status never
// reaches the caller. $HOME is quoted on its own so its expansion stays one word.
TEST(HookInstallerCommand, FindsTheAppInTheInstallPlacesAndAlwaysExitsZero) {
    EXPECT_EQ(HookInstaller::command(),
              "for app in \"$HOME\"\"/Applications/Foldwright.app/bin/foldwright\" "
              "\"/opt/Foldwright.app/bin/foldwright\"; do if [ -x \"$app\" ]; then \"$app\" --autosave-hook; "
              "exit 0; fi; done; exit 0");
}

class HookCommandInShells : public kit::TempHome, public ::testing::WithParamInterface<const char *> {};

TEST_P(HookCommandInShells, RunsTheAppOfTheHomeItRunsInWhateverThatHomeIsCalled) {
    // Given a home folder whose name holds every character a shell treats specially, we expect
    // the hook to start exactly the app installed there with one argument, and to exit 0 once
    // it is gone.
    const fs::path person = root() / "homes" / "Me & \"you\" $HOME `id` 'q' \\ ; * !x\tend";
    const fs::path app = person / "Applications" / "Foldwright.app" / "bin" / "foldwright";
    const fs::path marker = root() / "ran.txt";
    // The fake app writes $0 and each argument followed by a bar, then exits 3. The expected text
    // app|--autosave-hook| therefore proves exactly one argument, and the status of 0 proves the
    // exit 3 is swallowed.
    kit::writeFile(app, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + marker.string() + "'\nexit 3\n");
    // Sets the execute bit the command's -x test looks for; without it the loop would skip the
    // app.
    fs::permissions(app, fs::perms::owner_all);
    const QStringList args{"-c", HookInstaller::command()};
    // HOME points at the oddly named folder, so the command's $HOME resolves to it rather than to
    // the test runner's home.
    const Shell::Environment env{{"HOME", QString::fromStdString(person.string())}};

    ShellResult ran = QCoro::waitFor(Shell::run(GetParam(), args, root(), env, std::nullopt, 30));
    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_EQ(kit::readFile(marker), app.string() + "|--autosave-hook|");

    // With the app removed, the -x test fails for it and the loop falls through to the final exit
    // 0; an absent marker shows nothing was started.
    fs::remove(marker);
    fs::remove(app);
    ran = QCoro::waitFor(Shell::run(GetParam(), args, root(), env, std::nullopt, 30));
    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_FALSE(fs::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(Shells, HookCommandInShells, ::testing::Values("/bin/sh", "/bin/bash"));

TEST_F(HookInstaller_, NoFileAndSwitchOnCreatesOnlyOurHook) {
    fs::create_directories(home() / ".claude");
    update(true);
    // The expected text has a two-space indent, sorted keys and a trailing newline. The command is
    // embedded through json dump so its quotes are escaped exactly as the installer escapes them.
    EXPECT_EQ(kit::readFile(settings()), "{\n"
                                         "  \"hooks\": {\n"
                                         "    \"Stop\": [\n"
                                         "      {\n"
                                         "        \"hooks\": [\n"
                                         "          {\n"
                                         "            \"command\": " +
                                             json(HookInstaller::command().toStdString()).dump() +
                                             ",\n"
                                             "            \"timeout\": 5,\n"
                                             "            \"type\": \"command\"\n"
                                             "          }\n"
                                             "        ]\n"
                                             "      }\n"
                                             "    ]\n"
                                             "  }\n"
                                             "}\n");
    // The write must not leave a temporary file beside settings.json.
    EXPECT_TRUE(strays().empty());
}

TEST_F(HookInstaller_, NoFileAndSwitchOffCreatesAnEmptyObject) {
    fs::create_directories(home() / ".claude");
    update(false);
    // Switching off with no file still creates one, holding just an empty object and a newline.
    EXPECT_EQ(kit::readFile(settings()), "{}\n");
}

TEST_F(HookInstaller_, SwitchingOnAgainWritesNothing) {
    fs::create_directories(home() / ".claude");
    update(true);
    const std::string first = kit::readFile(settings());
    // The inode taken before the second call shows whether the file was replaced rather than left
    // as it was.
    const ino_t inode = inodeOf(settings());
    update(true);
    EXPECT_EQ(kit::readFile(settings()), first);
    EXPECT_EQ(inodeOf(settings()), inode) << "an atomic write would have made a new file";
}

TEST_F(HookInstaller_, AHookThatAlreadyRunsTheCommandStaysWhereItIsUntouched) {
    // Given Claude Code's own layout with our hook first and another tool's after it, we expect
    // the file not written at all: not moved to the end, not laid out anew.
    const json other = {{"hooks", json::array({{{"type", "command"}, {"command", "say done"}}})}};
    fs::create_directories(home() / ".claude");
    kit::writeFile(settings(), json({{"hooks", {{"Stop", json::array({ourEntry(), other})}}}}).dump(4));
    const std::string bytes = kit::readFile(settings());
    const ino_t inode = inodeOf(settings());

    // Our entry already first among Stop's entries gives Unchanged, even though a rebuilt list
    // would place it last.
    EXPECT_EQ(HookInstaller::update(settings(), true, HookInstaller::command()), HookInstaller::Result::Unchanged);
    EXPECT_EQ(kit::readFile(settings()), bytes);
    EXPECT_EQ(inodeOf(settings()), inode);

    // An older copy of ours (naming this computer's path) before it goes; ours stays second.
    write({{"hooks",
            {{"Stop", json::array({ourEntry("\"/opt/Foldwright.app/bin/foldwright\" --autosave-hook"), other,
                                   ourEntry(), ourEntry()})}}}});
    // Starting from [older copy, other, ours, ours], the older copy and the duplicate are dropped
    // and one entry of ours is kept after other.
    EXPECT_EQ(HookInstaller::update(settings(), true, HookInstaller::command()), HookInstaller::Result::Written);
    EXPECT_EQ(read(), json({{"hooks", {{"Stop", json::array({other, ourEntry()})}}}}));
}

TEST_F(HookInstaller_, ThePersonsKeyOrderIsKept) {
    // Given settings whose keys are in the person's own order, at the top and further in, with
    // another tool's hook kind before Stop, we expect that order kept when our hook is added
    // (Stop after the other kind) and when it is taken out again.
    fs::create_directories(home() / ".claude");
    const std::string mine = "{\n"
                             "  \"theme\": \"dark\",\n"
                             "  \"hooks\": {\n"
                             "    \"SessionStart\": [\n"
                             "      {\n"
                             "        \"hooks\": [\n"
                             "          {\n"
                             "            \"type\": \"command\",\n"
                             "            \"command\": \"echo hi\"\n"
                             "          }\n"
                             "        ]\n"
                             "      }\n"
                             "    ]\n"
                             "  },\n"
                             "  \"env\": {\n"
                             "    \"ZED\": \"1\",\n"
                             "    \"ALPHA\": \"2\"\n"
                             "  },\n"
                             "  \"model\": \"opus\"\n"
                             "}\n";
    kit::writeFile(settings(), mine);

    update(true);
    // ordered_json keeps insertion order, so assigning Stop here appends it after SessionStart
    // inside hooks, the layout the installer must produce.
    nlohmann::ordered_json expected = nlohmann::ordered_json::parse(mine);
    // ourEntry yields a sorted json, so it is dumped and reparsed to become an ordered_json with
    // the same content.
    expected["hooks"]["Stop"] = nlohmann::ordered_json::parse(json::array({ourEntry()}).dump());
    EXPECT_EQ(kit::readFile(settings()), expected.dump(2) + "\n");
    // Offset 4 is just past the opening brace, newline and two-space indent, so theme must still
    // be the first key.
    EXPECT_EQ(kit::readFile(settings()).find("\"theme\""), 4u) << "the first key stays first";

    update(false);
    // Taking the hook out gives back the original bytes, with ZED still before ALPHA and model
    // still last.
    EXPECT_EQ(kit::readFile(settings()), mine);
}

TEST_F(HookInstaller_, TheSameSettingsInAnotherLayoutAreNotWrittenAgain) {
    fs::create_directories(home() / ".claude");
    // The spacing and tab differ from any dump, so Unchanged here shows the file is judged by its
    // parsed value, not its layout.
    kit::writeFile(settings(), "{ \"theme\" : \"dark\",\n\t\"model\": \"opus\" }");
    EXPECT_EQ(HookInstaller::update(settings(), false, HookInstaller::command()), HookInstaller::Result::Unchanged);
    EXPECT_EQ(kit::readFile(settings()), "{ \"theme\" : \"dark\",\n\t\"model\": \"opus\" }");
}

// Shared with keepWarning through a plain function pointer; cleared before each use.
std::vector<std::string> warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtWarningMsg) warnings.push_back(text.toStdString());
}

TEST_F(HookInstaller_, AReadOnlyFileKeepsItsBytesAndModeAndTheLogSaysSo) {
    // Given a settings file without write permission, itself or behind the link into the
    // settings clone, we expect its bytes and mode kept and one line on standard error.
    const fs::path clone = home() / ".foldwright-claude" / "settings.json";
    fs::create_directories(home() / ".claude");
    // The first round makes settings.json itself read-only; the second makes it a link into the
    // clone, with the clone's file read-only.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "plain");
        const fs::path file = linked ? clone : settings();
        kit::writeFile(file, "{\"model\": \"opus\"}");
        if (linked) fs::create_symlink(clone, settings());
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
        warnings.clear();
        // The handler is installed only around the update and restored before the assertions, so
        // other output is not captured.
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);

        const HookInstaller::Result result = HookInstaller::update(settings(), true, HookInstaller::command());

        qInstallMessageHandler(previous);
        EXPECT_EQ(result, HookInstaller::Result::ReadOnly);
        EXPECT_EQ(kit::readFile(file), "{\"model\": \"opus\"}");
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::group_read);
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(settings())), linked);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("read-only"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("settings.json"), std::string::npos) << warnings[0];
        // Removes the file or the link so the second round starts from an empty .claude.
        fs::remove(settings());
    }
    EXPECT_TRUE(strays().empty());
}

TEST_F(HookInstaller_, KeepsEverythingThatIsNotOurs) {
    // Given settings with other tools' hooks beside an older copy of ours (from another app
    // location), we expect ours replaced by one entry at the end and everything else kept.
    const json otherHook = {{"type", "command"}, {"command", "notify-send 'done / ok'"}, {"timeout", 30}};
    const json mixed = {{"matcher", "*"},
                        {"hooks", json::array({otherHook,
                                               {{"type", "command"},
                                                {"command", "\"/old/Foldwright.app/bin/foldwright\" "
                                                            "--autosave-hook; exit 0"}}})}};
    // An entry holding nothing but an older copy of ours is dropped as a whole.
    const json onlyOurs = ourEntry("'/elsewhere/foldwright' --autosave-hook");
    // An entry with no command field is kept as it is.
    const json noCommand = {{"hooks", json::array({{{"type", "prompt"}, {"prompt", "check"}}})}};
    const json preTool = json::array({{{"matcher", "Bash"}, {"hooks", json::array({otherHook})}}});
    // Non-ASCII text, a fraction, an empty array and a whole number must all come back unchanged
    // from the rewrite.
    const json original = {{"model", "opus"},
                           {"env", {{"PATH_NOTE", "/usr/local/bin"}, {"GREETING", "Grüße ✓"}}},
                           {"permissions", {{"allow", json::array({"Bash(git status:*)"})}, {"deny", json::array()}}},
                           {"cleanupPeriodDays", 30},
                           {"ratio", 0.25},
                           {"hooks", {{"PreToolUse", preTool}, {"Stop", json::array({mixed, onlyOurs, noCommand})}}}};
    fs::create_directories(home() / ".claude");
    write(original);

    update(true);
    const json after = read();
    json keptMixed = mixed;
    keptMixed["hooks"] = json::array({otherHook});
    // Expected order: the trimmed mixed entry, the untouched entry, then our single entry appended
    // at the end.
    EXPECT_EQ(after["hooks"]["Stop"], json::array({keptMixed, noCommand, ourEntry()}));
    for (const char *key : {"model", "env", "permissions", "cleanupPeriodDays", "ratio"})
        EXPECT_EQ(after[key].dump(), original[key].dump()) << key;
    EXPECT_EQ(after["hooks"]["PreToolUse"].dump(), preTool.dump());
    // No top-level key was added or lost.
    EXPECT_EQ(after.size(), original.size());

    update(false);
    const json off = read();
    EXPECT_EQ(off["hooks"]["Stop"], json::array({keptMixed, noCommand}));
    EXPECT_EQ(off["hooks"]["PreToolUse"].dump(), preTool.dump());
    EXPECT_TRUE(strays().empty());
}

TEST_F(HookInstaller_, SwitchingOffRemovesStopAndHooksWhenOnlyOursWasThere) {
    fs::create_directories(home() / ".claude");
    write({{"theme", "dark"}, {"hooks", {{"Stop", json::array({ourEntry()})}}}});
    update(false);
    // Once our entry goes, the empty Stop and the then empty hooks are both removed, leaving only
    // theme.
    EXPECT_EQ(read(), json({{"theme", "dark"}}));
    // Adding and removing again returns to the same content, so the two directions are inverses
    // here.
    update(true);
    update(false);
    EXPECT_EQ(read(), json({{"theme", "dark"}}));
}

TEST_F(HookInstaller_, ShapesClaudeCodeNeverWritesAreNormalised) {
    fs::create_directories(home() / ".claude");
    // Four shapes are fed in turn: hooks as a string, Stop as an object, Stop holding numbers, and
    // Stop entries whose hooks is a string or missing. Each is replaced by a hooks object holding
    // only our Stop entry.
    for (const json &hooks : {json("text"), json({{"Stop", json::object()}}), json({{"Stop", json::array({1, 2})}}),
                              json({{"Stop", json::array({{{"hooks", "x"}}, {{"matcher", "*"}}})}})}) {
        write({{"hooks", hooks}});
        update(true);
        EXPECT_EQ(read(), json({{"hooks", {{"Stop", json::array({ourEntry()})}}}})) << hooks.dump();
    }
}

class HookInstallerLeavesAlone : public kit::TempHome, public ::testing::WithParamInterface<const char *> {};

TEST_P(HookInstallerLeavesAlone, SettingsThatAreNotAJsonObject) {
    const fs::path settings = home() / ".claude" / "settings.json";
    kit::writeFile(settings, GetParam());
    for (bool enabled : {true, false}) {
        EXPECT_EQ(HookInstaller::update(settings, enabled, HookInstaller::command()), HookInstaller::Result::LeftAlone);
        EXPECT_EQ(kit::readFile(settings), GetParam());
    }
    // Only settings.json itself is in .claude, so no temporary file was made and abandoned.
    EXPECT_EQ(std::distance(fs::directory_iterator(home() / ".claude"), fs::directory_iterator()), 1);
}

// The inputs are an array, plain text, empty bytes, truncated JSON, a bare string, null, an
// invalid UTF-8 byte and a trailing comment. None is a JSON object the installer may edit.
INSTANTIATE_TEST_SUITE_P(Bytes, HookInstallerLeavesAlone,
                         ::testing::Values("[{\"hooks\": {}}]\n", "not json", "", "{\"hooks\": ", "\"text\"", "null",
                                           "{\"a\": \"\xff\"}", "{\"a\": 1} // a comment\n"));

TEST_F(HookInstaller_, WhatCannotBeReadIsNeverReplaced) {
    fs::create_directories(home() / ".claude");
    // A folder in its place.
    fs::create_directory(settings());
    // A folder in the settings path must be left in place, not removed and replaced by a file.
    update(true);
    EXPECT_TRUE(fs::is_directory(settings()));
    fs::remove(settings());

    // A link that leads nowhere (a settings clone that is gone).
    fs::create_symlink(root() / "gone" / "settings.json", settings());
    update(true);
    EXPECT_TRUE(fs::is_symlink(settings()));
    // Nothing is created where the dangling link points; the link itself stays.
    EXPECT_FALSE(fs::exists(root() / "gone"));
    fs::remove(settings());

    // A pipe: reading must neither block nor count as empty.
    ASSERT_EQ(::mkfifo(settings().c_str(), 0600), 0);
    update(true);
    EXPECT_TRUE(fs::is_fifo(settings()));
    fs::remove(settings());
    EXPECT_TRUE(strays().empty());
}

TEST_F(HookInstaller_, AFileWeMayNotReadIsNeverReplaced) {
    // Skipped when the process can read regardless of mode, since the unreadable case could not
    // then arise.
    if (kit::readsEveryFile()) GTEST_SKIP() << "this process reads every file";
    kit::writeFile(settings(), "{\"model\": \"opus\"}");
    fs::permissions(settings(), fs::perms::none);
    update(true);
    // Permissions are restored only so the test itself can read the bytes back.
    fs::permissions(settings(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(kit::readFile(settings()), "{\"model\": \"opus\"}");
}

TEST_F(HookInstaller_, ALinkedSettingsFileStaysALinkAndKeepsItsMode) {
    // Given settings.json linked into the settings clone, we expect the clone's file to change.
    const fs::path shared = home() / ".foldwright-claude" / "settings.json";
    kit::writeFile(shared, "{\"model\": \"opus\"}");
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    fs::create_directories(home() / ".claude");
    fs::create_symlink(shared, settings());
    update(true);
    EXPECT_TRUE(fs::is_symlink(settings()));
    EXPECT_EQ(fs::read_symlink(settings()), shared);
    EXPECT_EQ(read(), json({{"model", "opus"}, {"hooks", {{"Stop", json::array({ourEntry()})}}}}));
    EXPECT_EQ(fs::status(shared).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only settings.json is in the clone folder, so any temporary file used for the write is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(HookInstaller_, SwitchedOffASharedFileKeepsOurHookForTheOtherComputers) {
    // Given our hook in settings.json, we expect switching auto-save off to keep it only where
    // the file is the settings clone's (shared with other computers); a file of this computer
    // alone, or one linked anywhere else, loses it as before.
    const ClaudeConfig claude(home());
    const json withHook = {{"model", "opus"}, {"hooks", {{"Stop", json::array({ourEntry()})}}}};
    const fs::path clone = claude.repoDir() / "settings.json";
    const fs::path dotfiles = root() / "dotfiles" / "settings.json";
    struct Case {
        const char *name;
        std::optional<fs::path> linkedTo;
        HookInstaller::Result result;
        bool kept;
    };
    // The four cases are an absolute link to the clone, a relative link to it, a plain file, and a
    // link to a file outside the clone. Only the two clone links give Shared and keep Stop.
    for (const Case &c : {Case{"shared", clone, HookInstaller::Result::Shared, true},
                          Case{"shared through a relative link", fs::path("../.foldwright-claude/settings.json"),
                               HookInstaller::Result::Shared, true},
                          Case{"this computer's own", std::nullopt, HookInstaller::Result::Written, false},
                          Case{"linked elsewhere", dotfiles, HookInstaller::Result::Written, false}}) {
        SCOPED_TRACE(c.name);
        // Clearing claudeDir removes the previous case's link or file, but a file it pointed to
        // elsewhere stays and is rewritten below.
        fs::remove_all(claude.claudeDir());
        fs::create_directories(claude.claudeDir());
        // A relative link is resolved from the link's own folder, so its target file is written at
        // claudeDir joined with the relative path.
        const fs::path file = !c.linkedTo                 ? settings()
                              : c.linkedTo->is_relative() ? claude.claudeDir() / *c.linkedTo
                                                          : *c.linkedTo;
        kit::writeFile(file, withHook.dump(2) + "\n");
        if (c.linkedTo) fs::create_symlink(*c.linkedTo, settings());

        // follow reads the settings location from ClaudeConfig instead of taking a path, as update
        // does.
        EXPECT_EQ(HookInstaller::follow(claude, false, HookInstaller::command()), c.result);
        EXPECT_EQ(read()["hooks"].contains("Stop"), c.kept);
        EXPECT_EQ(read()["model"], "opus");
        // Switched on, the hook that is there is all it needs.
        if (c.kept) {
            EXPECT_EQ(HookInstaller::follow(claude, true, HookInstaller::command()), HookInstaller::Result::Unchanged);
        }
    }
}

TEST_F(HookInstaller_, ACopyThatIsNotInstalledNeverTouchesTheSettings) {
    // The tests run from the build folder, which is not an installed app.
    HookInstaller::set(true);
    // With no .claude folder, set makes nothing at all.
    EXPECT_FALSE(fs::exists(home() / ".claude")) << "no .claude: nothing is made";

    fs::create_directories(home() / ".claude");
    // Even with .claude present, set(true) creates no settings file when the app is not installed.
    HookInstaller::set(true);
    EXPECT_FALSE(fs::exists(settings()));

    kit::writeFile(settings(), "{\"hooks\": {\"Stop\": []}}");
    // Switching off leaves the existing file's bytes alone, while settingsFile still reports the
    // path under this home.
    HookInstaller::set(false);
    EXPECT_EQ(kit::readFile(settings()), "{\"hooks\": {\"Stop\": []}}");
    EXPECT_EQ(HookInstaller::settingsFile(), settings());
}

} // namespace
