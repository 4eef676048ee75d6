/*
 * Drives three ClaudeConfig objects, each with a made-up home under the run's root, against one
 * bare repository that stands in for the settings repository, and records each expectation through
 * Run. The steps depend on their order: the first computer publishes, the second clones and keeps
 * its own files, both sync so the second's additions reach the first, the first's link repair and
 * new-memory pickup are tested, and last a third computer with its own projects folder joins. Each
 * block starts from the files and links the earlier ones left, so moving a block breaks the checks
 * after it.
 */
#include "selftest/claude_checks.h"

#include "claude/claude_config.h"
#include "platform/byte_text.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace SelfTest {
namespace {

/// The second computer's user name holds a full stop, which Claude Code's folder names turn
/// into "-" like the slashes around it.
const char *const secondUser = "jane.doe";
const char *const thirdUser = "sam";
const QString skillText = QStringLiteral("Sketchbook skill");

/// The names in `folder` as "[\"a\", \"b\"]", in the order the listing gives them; "[]" when it
/// cannot be listed.
QStringList namesIn(const fs::path &folder) {
    QStringList names;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing: the loop stops at
    // the first error and returns what it has gathered, an empty list when the folder could not be
    // opened.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names << ByteText::fromPath(it->path().filename());
    return names;
}

// Quotes each name and joins them with a comma and a space inside brackets: {a, b} gives ["a",
// "b"], and an empty list gives []. Used only as the detail of a failed check.
QString listText(const QStringList &names) {
    QStringList quoted;
    for (const QString &name : names)
        quoted << u'"' + name + u'"';
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

} // namespace

// The same strings, in the same order, that claudeChecks passes to Run. The last one holds an
// ellipsis, so it is built with fromUtf8 both here and where it is checked.
QStringList claudeCheckNames() {
    return {"claude: first computer shares its settings",
            "claude: CLAUDE.md is now a link",
            "claude: instructions still read the same",
            "claude: skills still readable",
            "claude: memory still readable",
            "claude: second computer joins",
            "claude: account names differ",
            "claude: second computer gets the shared instructions",
            "claude: second computer's old instructions are backed up",
            "claude: memory from computer 1 appears under computer 2's account",
            "claude: computer 2's own notes are kept",
            "claude: skills arrive on computer 2",
            "claude: computer 2 saves",
            "claude: computer 1 pulls",
            "claude: computer 1 gets computer 2's new project memory",
            "claude: computer 1 gets computer 2's extra note",
            "claude: an edit that replaced the link is kept and re-linked",
            "claude: memory for a brand-new project is picked up",
            "claude: computer with a Projects folder joins",
            "claude: memory follows the project into a different projects folder",
            QString::fromUtf8("claude: memory made in a Projects folder is shared as Documents-\u2026")};
}

QCoro::Task<> claudeChecks(PushStep pushTo, Run &run) {
    const fs::path users = run.root() / "Users";
    const fs::path settingsRepo = run.root() / "claude-config.git";
    // The bare repository's path as text serves as the address that the second and third computers
    // clone from.
    const QString settingsUrl = ByteText::fromPath(settingsRepo);
    const std::optional<Git::Identity> identity = run.identity();

    // The first computer shares what it has.
    const ClaudeConfig mac1(users / "admin");
    const ClaudeConfig mac2(users / secondUser);
    // The bare repository must exist before setUpFirstMac, whose publish step pushTo(settingsRepo)
    // pushes into it.
    co_await Run::makeBare(settingsRepo);
    Run::put(mac1.claudeDir() / "CLAUDE.md", QString("rules from mac1"));
    Run::put(mac1.claudeDir() / "settings.json", QString("{}"));
    Run::put(mac1.claudeDir() / "skills" / "sb" / "SKILL.md", skillText);
    Run::put(Run::memory(mac1, QString("PROJ")) / "MEMORY.md", QString("- note A"));
    // The checks after this expect CLAUDE.md to have become a link while it, the skill and the
    // memory note still read exactly as they were written.
    Outcome shared = co_await mac1.setUpFirstMac(QString("Computer 1"), identity, pushTo(settingsRepo));
    run.outcome(QString("claude: first computer shares its settings"), shared);
    run.check(QString("claude: CLAUDE.md is now a link"), Run::isLink(mac1.claudeDir() / "CLAUDE.md"), QString());
    run.content(QString("claude: instructions still read the same"), mac1.claudeDir() / "CLAUDE.md",
                QString("rules from mac1"));
    run.content(QString("claude: skills still readable"), mac1.claudeDir() / "skills" / "sb" / "SKILL.md", skillText);
    run.content(QString("claude: memory still readable"), Run::memory(mac1, QString("PROJ")) / "MEMORY.md",
                QString("- note A"));

    // A second computer, under another user name, with instructions and notes of its own.
    Run::put(mac2.claudeDir() / "CLAUDE.md", QString("old mac2 rules"));
    Run::put(Run::memory(mac2, QString("PROJ")) / "extra.md", QString("from mac2"));
    Run::put(Run::memory(mac2, QString("OTHER")) / "MEMORY.md", QString("- other"));
    // Joins by cloning from the bare repository's path. The second computer's own CLAUDE.md,
    // extra.md and OTHER memory were written first, so the checks can see what joining does to
    // existing files.
    Outcome joined = co_await mac2.setUpFromGitHub(settingsUrl);
    run.outcome(QString("claude: second computer joins"), joined);
    // The slugs differ because the user names differ, so memory filed under the first account must
    // turn up under the second's own slug; the detail shows both.
    run.check(QString("claude: account names differ"), mac1.homeSlug() != mac2.homeSlug(),
              mac1.homeSlug() + QString(" vs ") + mac2.homeSlug());
    run.content(QString("claude: second computer gets the shared instructions"), mac2.claudeDir() / "CLAUDE.md",
                QString("rules from mac1"));
    // Only the start of a backup's name is compared, since what follows may vary. A folder that
    // cannot be listed gives an empty list, so the check fails with [] as its detail.
    const QStringList backups = namesIn(mac2.claudeDir() / "backups");
    const bool backedUp = std::any_of(backups.begin(), backups.end(), [](const QString &name) {
        return name.startsWith(QStringLiteral("CLAUDE.md.before-claude-config"));
    });
    run.check(QString("claude: second computer's old instructions are backed up"), backedUp, listText(backups));
    run.content(QString("claude: memory from computer 1 appears under computer 2's account"),
                Run::memory(mac2, QString("PROJ")) / "MEMORY.md", QString("- note A"));
    run.content(QString("claude: computer 2's own notes are kept"), Run::memory(mac2, QString("PROJ")) / "extra.md",
                QString("from mac2"));
    run.content(QString("claude: skills arrive on computer 2"), mac2.claudeDir() / "skills" / "sb" / "SKILL.md",
                skillText);

    // What the second computer added reaches the first.
    Outcome mac2Saved = co_await mac2.sync(QString("Computer 2"), identity, true);
    run.outcomeOnFailure(QString("claude: computer 2 saves"), mac2Saved);
    Outcome mac1Pulled = co_await mac1.sync(QString("Computer 1"), identity, true);
    run.outcomeOnFailure(QString("claude: computer 1 pulls"), mac1Pulled);
    run.content(QString("claude: computer 1 gets computer 2's new project memory"),
                Run::memory(mac1, QString("OTHER")) / "MEMORY.md", QString("- other"));
    run.content(QString("claude: computer 1 gets computer 2's extra note"),
                Run::memory(mac1, QString("PROJ")) / "extra.md", QString("from mac2"));

    // An editor that saves by replacing the link leaves a plain file; the next linking takes it in.
    std::error_code ec;
    // Removing the link and writing a plain file in its place imitates an editor that saves by
    // replacing. The error code keeps a missing link from throwing.
    fs::remove(mac1.claudeDir() / "CLAUDE.md", ec);
    Run::put(mac1.claudeDir() / "CLAUDE.md", QString("edited on mac1"));
    // link() is called on its own, outside any sync. The check expects the plain file's text to
    // reach the repository copy and a link to stand in its place again.
    mac1.link();
    const bool relinked = Run::isLink(mac1.claudeDir() / "CLAUDE.md") &&
                          Run::reads(mac1.repoDir() / "CLAUDE.md", QString("edited on mac1"));
    run.check(QString("claude: an edit that replaced the link is kept and re-linked"), relinked, QString());

    // NEWPROJ exists only on the first computer. After link(), its memory folder must itself be a
    // link, and the repository must hold it under Documents-NEWPROJ.
    Run::put(Run::memory(mac1, QString("NEWPROJ")) / "MEMORY.md", QString("- new"));
    mac1.link();
    const bool pickedUp = Run::isLink(Run::memory(mac1, QString("NEWPROJ"))) &&
                          Run::reads(mac1.repoDir() / "memory" / "Documents-NEWPROJ" / "MEMORY.md", QString("- new"));
    run.check(QString("claude: memory for a brand-new project is picked up"), pickedUp, QString());

    // A third computer keeps its projects in "Projects": the same memory keys lead there.
    const fs::path home3 = users / thirdUser;
    const fs::path projects3 = home3 / "Projects";
    // Given its projects folder explicitly. slug3 is that folder's path in slug form, so the
    // memory the repository keeps as Documents-PROJ is expected here under slug3-PROJ.
    const ClaudeConfig mac3(home3, projects3);
    const QString slug3 = ClaudeConfig::slug(ByteText::fromPath(projects3));
    // The Projects folder is made before joining. Its error is ignored; a failure shows in the
    // checks that follow.
    fs::create_directories(projects3, ec);
    Outcome mac3Joined = co_await mac3.setUpFromGitHub(settingsUrl);
    run.outcomeOnFailure(QString("claude: computer with a Projects folder joins"), mac3Joined);
    // Expects the first computer's note A under this computer's own slug. The full path is the
    // detail, so a miss shows where the note was looked for.
    const fs::path followed =
        mac3.claudeDir() / ByteText::toPath(QString("projects/") + slug3 + QString("-PROJ/memory/MEMORY.md"));
    run.content(QString("claude: memory follows the project into a different projects folder"), followed,
                QString("- note A"), ByteText::fromPath(followed));

    // The reverse direction: memory made under slug3-FRESH must be stored in the repository as
    // Documents-FRESH, the key the other computers use.
    Run::put(mac3.claudeDir() / ByteText::toPath(QString("projects/") + slug3 + QString("-FRESH/memory/MEMORY.md")),
             QString("- from projects folder"));
    mac3.link();
    run.content(QString::fromUtf8("claude: memory made in a Projects folder is shared as Documents-\u2026"),
                mac3.repoDir() / "memory" / "Documents-FRESH" / "MEMORY.md", QString("- from projects folder"));
}

} // namespace SelfTest
