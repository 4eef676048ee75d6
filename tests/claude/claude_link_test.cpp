/*
 * Tests ClaudeConfig::link and unlink on real files in a temporary home. Before each test the
 * fixture makes a clone that counts as present and set up. Its helpers read links, folder names,
 * time-stamped backups and a snapshot of the whole home tree. Each test fills .claude and the
 * clone, calls link or unlink, then checks which side's content won, what went to backups and the
 * notes returned. link shares CLAUDE.md and settings.json as file links, skills as a folder link
 * and each project's memory as a link into clone/memory/<key>. unlink turns links into the clone
 * back into copies.
 */
#include "claude/claude_config.h"
#include "kit/file_access.h"
#include "kit/temp_home.h"

#include <QRegularExpression>

#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Anchored at both ends, so a stamp carrying a "-2" suffix does not match. This is the form
// "2024-05-06-070809" built by a later test.
const QRegularExpression stampPattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-\\d{6}$"));

class ClaudeLink : public kit::TempHome {
protected:
    // A .git item makes the clone count as present and the mark makes it count as set up. Without
    // the clone, link touches nothing, as the first test shows.
    void SetUp() override {
        kit::TempHome::SetUp();
        fs::create_directories(clone() / ".git");
        ClaudeConfig::markSetUp(clone());
    }

    // Built fresh on each call, with home/Documents as the projects folder, so
    // projectFolder("Documents/site") holds the memory keyed "Documents-site".
    ClaudeConfig config() const { return ClaudeConfig(home(), home() / "Documents"); }
    fs::path claude() const { return home() / ".claude"; }
    fs::path clone() const { return home() / ".foldwright-claude"; }
    fs::path backups() const { return claude() / "backups"; }
    /// Claude Code's folder for a project at `relative` below the home folder.
    fs::path projectFolder(const std::string &relative) const {
        // The slug of the absolute path below the home, placed under .claude/projects, which is
        // where link looks for each project's memory.
        return claude() / "projects" /
               ClaudeConfig::slug(QString::fromStdString((home() / relative).string())).toStdString();
    }

    // Compares the stored link text, not the resolved path, so a relative link to the same place
    // does not match. The error_code overloads make a missing item give false rather than throw.
    static bool isLinkTo(const fs::path &link, const fs::path &target) {
        std::error_code ec;
        return fs::is_symlink(fs::symlink_status(link, ec)) && fs::read_symlink(link, ec) == target;
    }
    static bool isFolder(const fs::path &path) {
        std::error_code ec;
        // symlink_status makes a link to a folder not count as a folder, which tells a copied
        // folder from a link after unlink.
        return fs::is_directory(fs::symlink_status(path, ec));
    }
    /// The names in `folder`, sorted.
    static std::vector<std::string> names(const fs::path &folder) {
        std::vector<std::string> found;
        std::error_code ec;
        // A missing folder sets ec at once and yields an empty list. Sorting makes comparisons
        // independent of directory order.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            found.push_back(it->path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    /// The single item in backups whose name starts with `prefix`; its stamp must be well formed.
    fs::path backup(const std::string &prefix) const {
        std::vector<fs::path> found;
        for (const auto &name : names(backups()))
            if (name.rfind(prefix, 0) == 0) found.push_back(backups() / name);
        EXPECT_EQ(found.size(), 1u) << prefix;
        if (found.size() != 1) return {};
        const QString stamp = QString::fromStdString(found[0].filename().string().substr(prefix.size()));
        EXPECT_TRUE(stampPattern.match(stamp).hasMatch()) << stamp.toStdString();
        return found[0];
    }
    /// Every item below the home folder: kind, and contents or link destination.
    std::map<std::string, std::string> tree() const {
        std::map<std::string, std::string> items;
        for (const auto &entry : fs::recursive_directory_iterator(home())) {
            const auto relative = fs::relative(entry.path(), home()).string();
            if (entry.is_symlink())
                items[relative] = "link " + fs::read_symlink(entry.path()).string();
            else if (entry.is_directory())
                items[relative] = "folder";
            else if (entry.is_regular_file())
                items[relative] = "file " + kit::readFile(entry.path());
            else
                items[relative] = "other";
        }
        return items;
    }
};

// Without a clone, link returns no notes and does not even create .claude.
TEST_F(ClaudeLink, WithoutACloneNothingIsTouched) {
    fs::remove_all(clone());
    EXPECT_TRUE(config().link().isEmpty());
    EXPECT_FALSE(fs::exists(claude()));
}

// With no marker yet, the clone's copy wins. The local one goes to backups under the
// "before-claude-config-" prefix, and the single note gives its place in ~ form. The marker is
// written afterwards.
TEST_F(ClaudeLink, FirstLinkingSetsADifferingFileAsideWithANote) {
    // Given this computer's CLAUDE.md differs from the clone's on the first linking, we expect the
    // clone's to win and this computer's to be kept in backups with one note.
    kit::writeFile(claude() / "CLAUDE.md", "mine\n");
    kit::writeFile(clone() / "CLAUDE.md", "shared\n");

    const QStringList notes = config().link();

    const fs::path aside = backup("CLAUDE.md.before-claude-config-");
    EXPECT_EQ(kit::readFile(aside), "mine\n");
    EXPECT_EQ(notes, QStringList{QStringLiteral("This Mac's old CLAUDE.md was saved to ~/.claude/backups/") +
                                 QString::fromStdString(aside.filename().string()) + u'.'});
    EXPECT_TRUE(isLinkTo(claude() / "CLAUDE.md", clone() / "CLAUDE.md"));
    EXPECT_EQ(kit::readFile(clone() / "CLAUDE.md"), "shared\n");
    EXPECT_TRUE(fs::exists(claude() / ".foldwright-linked"));
}

// After the first run the marker exists, so a local file that has replaced the link wins without a
// note. It moves into the clone, and the clone's former copy goes to backups under the ".shared-"
// prefix.
TEST_F(ClaudeLink, AFileThatReplacedTheLinkLaterBecomesTheSharedOne) {
    kit::writeFile(claude() / "CLAUDE.md", "mine\n");
    kit::writeFile(clone() / "CLAUDE.md", "shared\n");
    ASSERT_EQ(config().link().size(), 1);
    // An editor saves by replacing the link with a file.
    fs::remove(claude() / "CLAUDE.md");
    kit::writeFile(claude() / "CLAUDE.md", "edited\n");

    EXPECT_TRUE(config().link().isEmpty());

    EXPECT_EQ(kit::readFile(clone() / "CLAUDE.md"), "edited\n");
    EXPECT_TRUE(isLinkTo(claude() / "CLAUDE.md", clone() / "CLAUDE.md"));
    // The clone's copy it replaced is kept, not removed.
    EXPECT_EQ(kit::readFile(backup("CLAUDE.md.shared-")), "shared\n");
}

// Seven old copies plus the new one make eight, so days 1 to 3 go. The 2018 and 2019 names have
// valid stamps yet stay, being a link and a folder, so only regular files with the exact prefix
// and a well-formed stamp count. The other names differ in file, prefix or stamp shape and must
// stay as well.
TEST_F(ClaudeLink, OnlyTheNewestFiveSetAsideCopiesOfEachFileAreKept) {
    // Given seven older copies of settings.json set aside before and a new one set aside now,
    // we expect the five newest kept, and nothing removed that is not such a copy of ours.
    for (int day = 1; day <= 7; ++day)
        kit::writeFile(backups() / ("settings.json.shared-2024-01-0" + std::to_string(day) + "-120000"),
                       std::to_string(day));
    const std::vector<std::string> others{
        "CLAUDE.md.shared-2020-01-01-000000", "settings.json.before-claude-config-2020-01-01-000000",
        "settings.json.shared-2020-01-01", "settings.json.shared-2020-01-01-000000.txt", "notes.txt"};
    for (const std::string &name : others)
        kit::writeFile(backups() / name, "keep");
    fs::create_directories(backups() / "settings.json.shared-2019-01-01-000000");
    fs::create_symlink(home() / "elsewhere", backups() / "settings.json.shared-2018-01-01-000000");
    kit::writeFile(clone() / "settings.json", "{}\n");
    config().link();
    fs::remove(claude() / "settings.json");
    kit::writeFile(claude() / "settings.json", "{\"edited\": true}\n");

    config().link();

    std::vector<std::string> expected{
        "settings.json.shared-2018-01-01-000000", "settings.json.shared-2019-01-01-000000",
        "settings.json.shared-2024-01-04-120000", "settings.json.shared-2024-01-05-120000",
        "settings.json.shared-2024-01-06-120000", "settings.json.shared-2024-01-07-120000"};
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found = names(backups());
    std::vector<std::string> fresh;
    // Both lists are sorted, so set_difference leaves the names found but not expected. Exactly
    // one must be left, and the size check then shows no expected name is missing.
    std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(), std::back_inserter(fresh));
    ASSERT_EQ(fresh.size(), 1u) << "the copy set aside now";
    EXPECT_EQ(fresh[0].rfind("settings.json.shared-", 0), 0u) << fresh[0];
    EXPECT_EQ(kit::readFile(backups() / fresh[0]), "{}\n");
    EXPECT_EQ(found.size(), expected.size() + 1) << "all that was expected is there";
}

TEST_F(ClaudeLink, TwoLinkingsWithinOneSecondSetAsideUnderFreeNames) {
    // Given a run whose set-aside names an earlier run of the same second already took, we
    // expect every item set aside under the next free name and linked, the note naming where it
    // went, and what the earlier run set aside left as it is.
    const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9));
    const std::string stamp = "2024-05-06-070809";
    kit::writeFile(claude() / "CLAUDE.md", "mine\n");
    kit::writeFile(clone() / "CLAUDE.md", "shared\n");
    kit::writeFile(claude() / "skills/tidy/SKILL.md", "mine\n");
    kit::writeFile(clone() / "skills/tidy/SKILL.md", "shared\n");
    kit::writeFile(projectFolder("Documents/site") / "memory/notes.md", "mine\n");
    kit::writeFile(clone() / "memory/Documents-site/notes.md", "shared\n");
    kit::writeFile(clone() / "settings.json", "{}\n");
    for (const std::string &taken : {"CLAUDE.md.before-claude-config-" + stamp, "skill-tidy-" + stamp + "/SKILL.md",
                                     "memory-Documents-site-" + stamp + "/notes.md"})
        kit::writeFile(backups() / taken, "earlier\n");

    // Each taken name gets "-2" appended: the file, the skill folder and the memory folder alike.
    // The note names the "-2" file, and the earlier items keep their contents.
    const QStringList notes = config().link(at);

    EXPECT_EQ(notes, QStringList{QString::fromStdString("This Mac's old CLAUDE.md was saved to "
                                                        "~/.claude/backups/CLAUDE.md.before-claude-config-" +
                                                        stamp + "-2.")});
    EXPECT_EQ(kit::readFile(backups() / ("CLAUDE.md.before-claude-config-" + stamp + "-2")), "mine\n");
    EXPECT_EQ(kit::readFile(backups() / ("skill-tidy-" + stamp + "-2/SKILL.md")), "mine\n");
    EXPECT_EQ(kit::readFile(backups() / ("memory-Documents-site-" + stamp + "-2/notes.md")), "mine\n");
    for (const std::string &taken : {"CLAUDE.md.before-claude-config-" + stamp, "skill-tidy-" + stamp + "/SKILL.md",
                                     "memory-Documents-site-" + stamp + "/notes.md"})
        EXPECT_EQ(kit::readFile(backups() / taken), "earlier\n") << taken;
    EXPECT_TRUE(isLinkTo(claude() / "CLAUDE.md", clone() / "CLAUDE.md"));
    EXPECT_TRUE(isLinkTo(claude() / "skills", clone() / "skills"));
    EXPECT_TRUE(isLinkTo(projectFolder("Documents/site") / "memory", clone() / "memory/Documents-site"));

    // An editor replaces the settings link with a file, and the shared copy's name of this
    // second is taken too: the file is still shared, and the copy counts among the five kept.
    fs::remove(claude() / "settings.json");
    kit::writeFile(claude() / "settings.json", "{\"edited\": true}\n");
    // Four May copies, the planted one at this stamp and the new "-2" copy make six "-shared"
    // copies. So 05-01, the oldest, is removed, and the "-2" name counts like any other.
    for (int day = 1; day <= 4; ++day)
        kit::writeFile(backups() / ("settings.json.shared-2024-05-0" + std::to_string(day) + "-120000"), "old\n");
    kit::writeFile(backups() / ("settings.json.shared-" + stamp), "earlier\n");

    EXPECT_TRUE(config().link(at).isEmpty());

    EXPECT_EQ(kit::readFile(clone() / "settings.json"), "{\"edited\": true}\n");
    EXPECT_TRUE(isLinkTo(claude() / "settings.json", clone() / "settings.json"));
    EXPECT_EQ(kit::readFile(backups() / ("settings.json.shared-" + stamp + "-2")), "{}\n");
    EXPECT_EQ(kit::readFile(backups() / ("settings.json.shared-" + stamp)), "earlier\n");
    EXPECT_FALSE(fs::exists(backups() / "settings.json.shared-2024-05-01-120000")) << "the oldest of six goes";
    EXPECT_TRUE(fs::exists(backups() / "settings.json.shared-2024-05-02-120000"));
}

// Equal contents are replaced by a link without any backup. A file only this side has moves into
// the clone, so the backups folder is never made.
TEST_F(ClaudeLink, AnIdenticalFileIsReplacedAndAFileTheCloneLacksMovesIn) {
    kit::writeFile(claude() / "settings.json", "{\"model\":\"opus\"}\n");
    kit::writeFile(clone() / "settings.json", "{\"model\":\"opus\"}\n");
    kit::writeFile(claude() / "CLAUDE.md", "only here\n");

    EXPECT_TRUE(config().link().isEmpty());

    EXPECT_TRUE(isLinkTo(claude() / "settings.json", clone() / "settings.json"));
    EXPECT_TRUE(isLinkTo(claude() / "CLAUDE.md", clone() / "CLAUDE.md"));
    EXPECT_EQ(kit::readFile(clone() / "CLAUDE.md"), "only here\n");
    EXPECT_FALSE(fs::exists(backups()));
}

TEST_F(ClaudeLink, ASharedFileMissingEverywhereIsNotLinked) {
    config().link();
    // symlink_status would catch even a dangling link here. With the file missing on both sides,
    // no link may exist at all.
    EXPECT_FALSE(fs::exists(fs::symlink_status(claude() / "CLAUDE.md")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(claude() / "settings.json")));
}

// The first run gives one note for CLAUDE.md. A second run must give no notes and leave every
// item, link and backup below the home exactly as it was.
TEST_F(ClaudeLink, ASecondRunChangesNothing) {
    kit::writeFile(claude() / "CLAUDE.md", "mine\n");
    kit::writeFile(clone() / "CLAUDE.md", "shared\n");
    kit::writeFile(claude() / "settings.json", "{}\n");
    kit::writeFile(claude() / "skills" / "review" / "SKILL.md", "review\n");
    kit::writeFile(projectFolder("Documents/site") / "memory" / "notes.md", "site\n");
    kit::writeFile(clone() / "memory" / "Desktop-notes" / "a.md", "a\n");
    ASSERT_EQ(config().link().size(), 1);
    const auto before = tree();

    EXPECT_TRUE(config().link().isEmpty());
    EXPECT_EQ(tree(), before);
}

// Local items in the place of a shared file that are not plain readable files: each stays as it
// is, the clone's copy is untouched, and nothing is noted or set aside.
struct OddItem {
    const char *name;
    void (*make)(const fs::path &item, const fs::path &elsewhere);
};

class ClaudeLinkOddItem : public ClaudeLink, public ::testing::WithParamInterface<OddItem> {};

TEST_P(ClaudeLinkOddItem, StaysAsItIs) {
    const fs::path elsewhere = home() / "dotfiles";
    kit::writeFile(elsewhere / "settings.json", "{\"mine\":true}\n");
    kit::writeFile(clone() / "settings.json", "{\"shared\":true}\n");
    fs::create_directories(claude());
    GetParam().make(claude() / "settings.json", elsewhere);
    const auto before = tree();

    EXPECT_TRUE(config().link().isEmpty());

    // link still adds its marker, the skills links and the clone's skills and memory folders, so
    // these are removed from the snapshot. Everything else, settings.json and the clone's copy
    // included, must match.
    auto after = tree();
    after.erase(".claude/.foldwright-linked");
    after.erase(".claude/skills");
    after.erase(".foldwright-claude/skills");
    after.erase(".foldwright-claude/memory");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Items, ClaudeLinkOddItem,
    ::testing::Values(
        OddItem{"LinkIntoAnotherFolder",
                [](const fs::path &item, const fs::path &elsewhere) {
                    fs::create_symlink(elsewhere / "settings.json", item);
                }},
        OddItem{"BrokenLink", [](const fs::path &item,
                                 const fs::path &elsewhere) { fs::create_symlink(elsewhere / "gone.json", item); }},
        OddItem{"Folder", [](const fs::path &item, const fs::path &) { kit::writeFile(item / "x", "x\n"); }},
        OddItem{"Pipe", [](const fs::path &item, const fs::path &) { ASSERT_EQ(::mkfifo(item.c_str(), 0600), 0); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClaudeLink, AnUnreadableFileIsNeitherMovedNorReplaced) {
    // A process that reads files whatever their permissions cannot build an unreadable file, so
    // the case is skipped.
    if (kit::readsEveryFile()) GTEST_SKIP() << "this process reads every file";
    kit::writeFile(claude() / "settings.json", "{\"broken\":\n");
    kit::writeFile(clone() / "settings.json", "{}\n");
    fs::permissions(claude() / "settings.json", fs::perms::none);

    EXPECT_TRUE(config().link().isEmpty());

    // Permissions are restored before reading back, so the check can read the file and the
    // temporary home can be removed.
    fs::permissions(claude() / "settings.json", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(kit::readFile(claude() / "settings.json"), "{\"broken\":\n");
    EXPECT_EQ(kit::readFile(clone() / "settings.json"), "{}\n");
    EXPECT_FALSE(fs::exists(backups()));
}

// The shared skill keeps the clone's copy, and the local one goes to a "skill-review-" backup
// folder. The skill the clone lacks moves in. The person's link is set aside as a link, its target
// untouched, and .DS_Store never reaches the clone.
TEST_F(ClaudeLink, SkillsMoveIntoTheCloneAndTheClonesOwnWin) {
    // Given a skills folder with a skill the clone also has, one it lacks, a .DS_Store and a
    // link of the person's own, we expect the folder to become a link and nothing to be lost.
    kit::writeFile(claude() / "skills" / "review" / "SKILL.md", "my review\n");
    kit::writeFile(claude() / "skills" / "deploy" / "SKILL.md", "deploy\n");
    kit::writeFile(claude() / "skills" / ".DS_Store", "finder\n");
    kit::writeFile(home() / "my-skills" / "lint" / "SKILL.md", "lint\n");
    fs::create_symlink(home() / "my-skills" / "lint", claude() / "skills" / "lint");
    kit::writeFile(clone() / "skills" / "review" / "SKILL.md", "shared review\n");

    EXPECT_TRUE(config().link().isEmpty());

    EXPECT_TRUE(isLinkTo(claude() / "skills", clone() / "skills"));
    EXPECT_EQ(names(clone() / "skills"), (std::vector<std::string>{"deploy", "review"}));
    EXPECT_EQ(kit::readFile(clone() / "skills" / "review" / "SKILL.md"), "shared review\n");
    EXPECT_EQ(kit::readFile(clone() / "skills" / "deploy" / "SKILL.md"), "deploy\n");
    EXPECT_EQ(kit::readFile(backup("skill-review-") / "SKILL.md"), "my review\n");
    EXPECT_TRUE(isLinkTo(backup("skill-lint-"), home() / "my-skills" / "lint"));
    EXPECT_EQ(kit::readFile(home() / "my-skills" / "lint" / "SKILL.md"), "lint\n");
}

// With no local skills, the clone's skills folder is created and then linked.
TEST_F(ClaudeLink, WithoutLocalSkillsTheCloneFolderIsMadeAndLinked) {
    config().link();
    EXPECT_TRUE(isFolder(clone() / "skills"));
    EXPECT_TRUE(isLinkTo(claude() / "skills", clone() / "skills"));
}

// A skills link that already leads elsewhere is left pointing there.
TEST_F(ClaudeLink, SkillsLinkedElsewhereStayLinkedThere) {
    fs::create_directories(home() / "my-skills");
    fs::create_directories(claude());
    fs::create_symlink(home() / "my-skills", claude() / "skills");
    config().link();
    EXPECT_TRUE(isLinkTo(claude() / "skills", home() / "my-skills"));
}

// Memory merges file by file. Equal files merge, a differing file keeps the clone's copy with the
// local one in a "memory-Documents-site-" folder holding only it, and a new file moves in.
// Desktop/notes has no counterpart and moves in whole under the key "Desktop-notes".
TEST_F(ClaudeLink, MemoryIsMergedIntoTheCloneByKey) {
    const fs::path site = projectFolder("Documents/site") / "memory";
    kit::writeFile(site / "same.md", "same\n");
    kit::writeFile(site / "differs.md", "mine\n");
    kit::writeFile(site / "new.md", "new\n");
    const fs::path shared = clone() / "memory" / "Documents-site";
    kit::writeFile(shared / "same.md", "same\n");
    kit::writeFile(shared / "differs.md", "shared\n");
    const fs::path notes = projectFolder("Desktop/notes") / "memory";
    kit::writeFile(notes / "n.md", "n\n");

    EXPECT_TRUE(config().link().isEmpty());

    EXPECT_TRUE(isLinkTo(site, shared));
    EXPECT_EQ(names(shared), (std::vector<std::string>{"differs.md", "new.md", "same.md"}));
    EXPECT_EQ(kit::readFile(shared / "differs.md"), "shared\n");
    EXPECT_EQ(kit::readFile(shared / "new.md"), "new\n");
    const fs::path aside = backup("memory-Documents-site-");
    EXPECT_EQ(names(aside), std::vector<std::string>{"differs.md"});
    EXPECT_EQ(kit::readFile(aside / "differs.md"), "mine\n");
    // Memory the clone lacks moves in as a whole.
    EXPECT_TRUE(isLinkTo(notes, clone() / "memory" / "Desktop-notes"));
    EXPECT_EQ(kit::readFile(clone() / "memory" / "Desktop-notes" / "n.md"), "n\n");
}

// Folders outside the home, and the home's own folder, have no memory key, so their memory stays a
// real folder. clone/memory stays empty, or absent, which names also shows as empty.
TEST_F(ClaudeLink, MemoryOutsideTheHomeFolderStaysHere) {
    const fs::path outside = claude() / "projects" / "-private-tmp-x" / "memory";
    kit::writeFile(outside / "m.md", "m\n");
    const fs::path homeItself =
        claude() / "projects" / ClaudeConfig::slug(QString::fromStdString(home().string())).toStdString();
    kit::writeFile(homeItself / "memory" / "h.md", "h\n");

    config().link();

    EXPECT_TRUE(isFolder(outside));
    EXPECT_EQ(kit::readFile(outside / "m.md"), "m\n");
    EXPECT_TRUE(isFolder(homeItself / "memory"));
    EXPECT_TRUE(names(clone() / "memory").empty());
}

// Each folder in clone/memory gets its project folder made and its memory linked, including the
// bare "Documents" key for the projects folder itself. The stray file is not a folder, so exactly
// two project folders appear.
TEST_F(ClaudeLink, MemoryOfProjectsNeverOpenedHereIsLinkedToo) {
    kit::writeFile(clone() / "memory" / "Documents-app" / "m.md", "m\n");
    kit::writeFile(clone() / "memory" / "Documents" / "root.md", "root\n");
    kit::writeFile(clone() / "memory" / "stray.md", "not a folder\n");

    config().link();

    EXPECT_TRUE(isLinkTo(projectFolder("Documents/app") / "memory", clone() / "memory" / "Documents-app"));
    EXPECT_TRUE(isLinkTo(projectFolder("Documents") / "memory", clone() / "memory" / "Documents"));
    EXPECT_EQ(names(claude() / "projects").size(), 2u);
}

TEST_F(ClaudeLink, NothingIsLostWhenNothingCanBeSetAside) {
    // Given the backups folder cannot be made (a file is in its place), we expect every item
    // that lost to the clone to stay where it is, and no link over it.
    kit::writeFile(backups(), "in the way\n");
    kit::writeFile(claude() / "CLAUDE.md", "mine\n");
    kit::writeFile(clone() / "CLAUDE.md", "shared\n");
    kit::writeFile(claude() / "skills" / "review" / "SKILL.md", "my review\n");
    kit::writeFile(claude() / "skills" / "deploy" / "SKILL.md", "deploy\n");
    kit::writeFile(clone() / "skills" / "review" / "SKILL.md", "shared review\n");
    const fs::path site = projectFolder("Documents/site") / "memory";
    kit::writeFile(site / "differs.md", "mine\n");
    kit::writeFile(site / "new.md", "new\n");
    kit::writeFile(clone() / "memory" / "Documents-site" / "differs.md", "shared\n");

    EXPECT_TRUE(config().link().isEmpty());

    EXPECT_EQ(kit::readFile(claude() / "CLAUDE.md"), "mine\n");
    EXPECT_TRUE(isFolder(claude() / "skills"));
    EXPECT_EQ(kit::readFile(claude() / "skills" / "review" / "SKILL.md"), "my review\n");
    EXPECT_EQ(kit::readFile(clone() / "skills" / "deploy" / "SKILL.md"), "deploy\n");
    EXPECT_TRUE(isFolder(site));
    EXPECT_EQ(names(site), std::vector<std::string>{"differs.md"});
    EXPECT_EQ(kit::readFile(clone() / "memory" / "Documents-site" / "new.md"), "new\n");

    // Once the way is clear, the next run finishes the job.
    fs::remove(backups());
    EXPECT_EQ(config().link().size(), 0) << "the marker now exists, so this computer's file wins";
    EXPECT_TRUE(isLinkTo(claude() / "skills", clone() / "skills"));
    EXPECT_TRUE(isLinkTo(site, clone() / "memory" / "Documents-site"));
    EXPECT_EQ(kit::readFile(clone() / "CLAUDE.md"), "mine\n");
}

// When the clone's skills and memory are links, link moves nothing into them, so the local skill
// and memory stay where they were.
TEST_F(ClaudeLink, TheClonesFoldersReceiveNothingWhenTheyAreLinks) {
    const fs::path elsewhere = home() / "elsewhere";
    fs::create_directories(elsewhere / "skills");
    fs::create_directories(elsewhere / "memory");
    fs::create_symlink(elsewhere / "skills", clone() / "skills");
    fs::create_symlink(elsewhere / "memory", clone() / "memory");
    kit::writeFile(claude() / "skills" / "deploy" / "SKILL.md", "deploy\n");
    kit::writeFile(projectFolder("Documents/site") / "memory" / "m.md", "m\n");

    config().link();

    EXPECT_EQ(kit::readFile(claude() / "skills" / "deploy" / "SKILL.md"), "deploy\n");
    EXPECT_EQ(kit::readFile(projectFolder("Documents/site") / "memory" / "m.md"), "m\n");
    EXPECT_TRUE(names(elsewhere / "skills").empty());
    EXPECT_TRUE(names(elsewhere / "memory").empty());
}

// Only the older clone and older marker exist, so link uses the older clone. Because that marker
// counts as "linked before", the local file wins, and the newer marker is not written.
TEST_F(ClaudeLink, TheOlderLayoutLinksToTheOlderClone) {
    fs::remove_all(clone());
    const fs::path older = home() / ".claude-config";
    fs::create_directories(older / ".git");
    ClaudeConfig::markSetUp(older);
    kit::writeFile(claude() / ".claude-config-linked", "");
    kit::writeFile(older / "CLAUDE.md", "shared\n");
    kit::writeFile(claude() / "CLAUDE.md", "edited\n");

    EXPECT_TRUE(config().link().isEmpty()) << "linked before: this computer's file wins";
    EXPECT_TRUE(isLinkTo(claude() / "CLAUDE.md", older / "CLAUDE.md"));
    EXPECT_EQ(kit::readFile(older / "CLAUDE.md"), "edited\n");
    EXPECT_FALSE(fs::exists(claude() / ".foldwright-linked"));
}

/// A folder on another file system than the test's home: in /dev/shm, a memory file system on
/// every Linux. Removed with the object.
class OtherFileSystem {
public:
    // mkdtemp fills in the X's. The test then fails if the folder cannot be made or shares a
    // device with `near`, since on the same device the cross-device path would not be exercised.
    explicit OtherFileSystem(const fs::path &near) {
        std::string pattern = "/dev/shm/foldwright-test-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            ADD_FAILURE() << "cannot make a folder in /dev/shm";
            return;
        }
        folder_ = pattern;
        struct stat here {
        }, there{};
        if (::stat(near.c_str(), &here) != 0 || ::stat(folder_.c_str(), &there) != 0 || here.st_dev == there.st_dev)
            ADD_FAILURE() << folder_ << " is on the same file system as " << near;
    }
    // Errors are ignored, and folder_ stays empty when mkdtemp failed, so nothing outside /dev/shm
    // is removed.
    ~OtherFileSystem() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    // Copying is deleted because each copy's destructor would remove the same folder.
    OtherFileSystem(const OtherFileSystem &) = delete;
    OtherFileSystem &operator=(const OtherFileSystem &) = delete;
    const fs::path &folder() const { return folder_; }

private:
    fs::path folder_;
};

TEST_F(ClaudeLink, ClaudeCodesFolderOnAnotherFileSystemIsSharedAllTheSame) {
    // Given Claude Code's folder on another file system than the clone, we expect its files,
    // skills (modes kept) and memory moved into the clone and linked as on one file system, the
    // note naming the real backups folder, the unfinished copies of a run cut off half-way
    // cleared, and a second run to change nothing.
    const OtherFileSystem other(home());
    ASSERT_FALSE(other.folder().empty());
    const fs::path claudeThere = other.folder() / "claude";
    const ClaudeConfig elsewhere(home(), home() / "Documents", claudeThere);
    // The memory sits below the other folder, under the same slug name projectFolder gives for
    // Documents/site.
    const fs::path memory = claudeThere / "projects" / projectFolder("Documents/site").filename() / "memory";
    kit::writeFile(claudeThere / "CLAUDE.md", "mine\n");
    kit::writeFile(clone() / "CLAUDE.md", "shared\n");
    kit::writeFile(claudeThere / "settings.json", "{}\n");
    kit::writeFile(claudeThere / "skills/tidy/SKILL.md", "tidy up\n");
    kit::writeFile(claudeThere / "skills/tidy/run.sh", "#!/bin/sh\n");
    // replace sets exactly these bits, so the later check can show the mode survived the copy.
    fs::permissions(claudeThere / "skills/tidy/run.sh", fs::perms::owner_all | fs::perms::group_read,
                    fs::perm_options::replace);
    fs::create_symlink("SKILL.md", claudeThere / "skills/tidy/README.md");
    kit::writeFile(memory / "notes.md", "remember\n");
    // What a run killed half-way through its copies left.
    kit::writeFile(claudeThere / ".foldwright-moving/copy-abc123/item", "half");
    kit::writeFile(clone() / ".git/foldwright-moving/copy-def456/item/SKILL.md", "half");

    const QStringList notes = elsewhere.link();

    const std::vector<std::string> aside = names(claudeThere / "backups");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(kit::readFile(claudeThere / "backups" / aside[0]), "mine\n");
    // The backups folder is not below the home, so the note gives its full path instead of the ~
    // form.
    EXPECT_EQ(notes, QStringList{"This Mac's old CLAUDE.md was saved to " +
                                 QString::fromStdString((claudeThere / "backups" / aside[0]).string()) + "."});
    EXPECT_TRUE(isLinkTo(claudeThere / "CLAUDE.md", clone() / "CLAUDE.md"));
    EXPECT_TRUE(isLinkTo(claudeThere / "settings.json", clone() / "settings.json"));
    EXPECT_EQ(kit::readFile(clone() / "settings.json"), "{}\n");
    EXPECT_TRUE(isLinkTo(claudeThere / "skills", clone() / "skills"));
    EXPECT_EQ(kit::readFile(clone() / "skills/tidy/SKILL.md"), "tidy up\n");
    EXPECT_EQ(fs::status(clone() / "skills/tidy/run.sh").permissions(), fs::perms::owner_all | fs::perms::group_read);
    EXPECT_EQ(fs::read_symlink(clone() / "skills/tidy/README.md"), "SKILL.md");
    EXPECT_TRUE(isLinkTo(memory, clone() / "memory/Documents-site"));
    EXPECT_EQ(kit::readFile(clone() / "memory/Documents-site/notes.md"), "remember\n");
    EXPECT_FALSE(fs::exists(claudeThere / ".foldwright-moving"));
    EXPECT_FALSE(fs::exists(clone() / ".git/foldwright-moving"));

    // tree() walks only the home, which holds the clone, so the other folder's top level is
    // checked by name list instead.
    const std::map<std::string, std::string> before = tree();
    EXPECT_TRUE(elsewhere.link().isEmpty());
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(names(claudeThere), (std::vector<std::string>{".foldwright-linked", "CLAUDE.md", "backups", "projects",
                                                            "settings.json", "skills"}));
}

/// Every item below `folder`, as `tree` gives them.
std::map<std::string, std::string> treeOf(const fs::path &folder) {
    std::map<std::string, std::string> items;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        const auto relative = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            items[relative] = "link " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            items[relative] = "folder";
        else
            items[relative] = "file " + kit::readFile(entry.path());
    }
    return items;
}

TEST_F(ClaudeLink, UnlinkTurnsEveryLinkIntoTheCloneIntoACopy) {
    // Given a linked computer with a link of the person's own, a project memory and a memory link
    // whose folder the clone no longer has, we expect each link into the clone to become a copy
    // of what it led to, the dangling one to go, the person's link and the clone to stay as they
    // were, the marker to go, and a second run to find nothing to do.
    kit::writeFile(clone() / "settings.json", "{\"model\": \"opus\"}\n");
    kit::writeFile(clone() / "skills" / "deploy" / "SKILL.md", "deploy\n");
    kit::writeFile(clone() / "memory" / "Documents-site" / "notes.md", "remember\n");
    kit::writeFile(home() / "dotfiles" / "CLAUDE.md", "mine\n");
    fs::create_directories(claude());
    fs::create_symlink(home() / "dotfiles" / "CLAUDE.md", claude() / "CLAUDE.md");
    // link leaves the person's own CLAUDE.md link alone. The "Old" memory link is added afterwards
    // and points at a key the clone does not have.
    config().link();
    ASSERT_TRUE(isLinkTo(claude() / "settings.json", clone() / "settings.json"));
    fs::create_directories(projectFolder("Old"));
    fs::create_symlink(clone() / "memory" / "Old", projectFolder("Old") / "memory");
    const auto cloneBefore = treeOf(clone());

    const ClaudeConfig::Unlinked done = config().unlink();

    // Four copies and no failures. The dangling Old link goes, the person's link stays, and the
    // clone's snapshot does not change.
    EXPECT_EQ(done, (ClaudeConfig::Unlinked{4, {}}));
    EXPECT_TRUE(isLinkTo(claude() / "CLAUDE.md", home() / "dotfiles" / "CLAUDE.md")) << "the person's own link";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(claude() / "settings.json")));
    EXPECT_EQ(kit::readFile(claude() / "settings.json"), "{\"model\": \"opus\"}\n");
    EXPECT_TRUE(isFolder(claude() / "skills"));
    EXPECT_EQ(kit::readFile(claude() / "skills" / "deploy" / "SKILL.md"), "deploy\n");
    EXPECT_TRUE(isFolder(projectFolder("Documents/site") / "memory"));
    EXPECT_EQ(kit::readFile(projectFolder("Documents/site") / "memory" / "notes.md"), "remember\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(projectFolder("Old") / "memory")));
    EXPECT_FALSE(fs::exists(claude() / ".foldwright-linked"));
    EXPECT_EQ(treeOf(clone()), cloneBefore);
    // No working item under either temporary prefix may be left anywhere below the home.
    for (const auto &[path, kind] : tree()) {
        EXPECT_EQ(path.find(".foldwright-copy-"), std::string::npos) << path << " is left over";
        EXPECT_EQ(path.find(".foldwright-link-"), std::string::npos) << path << " is left over";
    }

    // Nothing leads into the clone any more, so a second run copies nothing.
    EXPECT_EQ(config().unlink(), (ClaudeConfig::Unlinked{0, {}}));
}

TEST_F(ClaudeLink, ALinkWhoseCopyFailsStaysALinkAndSaysWhy) {
    // Given a skills folder holding something that cannot be copied (a pipe), we expect the skills
    // link to stay as it was, a sentence naming it, the marker to stay, and no half copy left.
    kit::writeFile(clone() / "settings.json", "{}\n");
    fs::create_directories(clone() / "skills" / "odd");
    // A pipe in the clone's skills cannot be copied. settings.json is still copied, giving copied
    // == 1.
    ASSERT_EQ(::mkfifo((clone() / "skills" / "odd" / "pipe").c_str(), 0600), 0);
    config().link();

    const ClaudeConfig::Unlinked done = config().unlink();

    EXPECT_EQ(done.copied, 1) << "settings.json";
    ASSERT_EQ(done.failures.size(), 1);
    // The failure sentence names the link and the clone in ~ form. The link and the marker both
    // remain, and no copy item is left behind.
    EXPECT_TRUE(done.failures[0].startsWith("~/.claude/skills still leads into ~/.foldwright-claude ("))
        << done.failures[0].toStdString();
    EXPECT_TRUE(isLinkTo(claude() / "skills", clone() / "skills"));
    EXPECT_TRUE(fs::exists(claude() / ".foldwright-linked"));
    for (const auto &[path, kind] : tree())
        EXPECT_EQ(path.find(".foldwright-copy"), std::string::npos) << path << " is left over";
}

} // namespace
