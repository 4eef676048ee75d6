/*
 * Derives where settings sharing lives from the home, projects and Claude Code folders. It also
 * maps Claude Code's per-project folder names to shared memory keys and back. `usesLegacyDir`
 * reads the disk on every call, so `repoDir`, `marker`, `hasClone` and `isSetUp` follow whichever
 * layout exists at that moment. `slug` turns a path into ASCII letters, digits and "-";
 * `memoryKey` strips the root or home slug, and `projectFolder` puts it back.
 */
#include "claude/claude_config.h"

#include "platform/byte_text.h"
#include "platform/projects_folder.h"
#include "tools/git.h"

#include <QDir>
#include <QTextBoundaryFinder>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Uses symlink_status, so a link counts as present even when what it leads to is gone; a path
// whose status cannot be read answers false.
bool itemExists(const fs::path &path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

/// The file in the clone's git folder that says its set-up finished.
fs::path setUpMark(const fs::path &clone) { return Git::gitDirectory(clone) / "foldwright-set-up"; }

// Plain code ranges, so accented or other-script letters count as neither and become "-".
bool isAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

} // namespace

ClaudeConfig::ClaudeConfig(fs::path home_, std::optional<fs::path> projectsRoot_, std::optional<fs::path> claudeFolder_)
    : home(std::move(home_)), projectsRoot(projectsRoot_ ? std::move(*projectsRoot_) : home / "Documents"),
      claudeFolder(claudeFolder_ ? std::move(*claudeFolder_) : home / ".claude") {}

ClaudeConfig ClaudeConfig::shared() {
    const fs::path home = ProjectsFolder::home();
    return ClaudeConfig(home, ProjectsFolder::path(), codeFolder(home));
}

fs::path ClaudeConfig::codeFolder(const fs::path &home) {
    // A relative folder would mean another place for every folder Claude Code starts in.
    const char *chosen = std::getenv("CLAUDE_CONFIG_DIR");
    if (!chosen || chosen[0] != '/') return home / ".claude";
    fs::path folder = fs::path(chosen).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path(); // "/a/b/" is /a/b
    return folder;
}

fs::path ClaudeConfig::claudeDir() const { return claudeFolder; }

bool ClaudeConfig::usesLegacyDir() const {
    return itemExists(claudeDir() / ".claude-config-linked") && itemExists(home / ".claude-config" / ".git");
}

fs::path ClaudeConfig::repoDir() const {
    return usesLegacyDir() ? home / ".claude-config" : home / ".foldwright-claude";
}

fs::path ClaudeConfig::marker() const {
    return claudeDir() / (usesLegacyDir() ? ".claude-config-linked" : ".foldwright-linked");
}

bool ClaudeConfig::hasClone() const { return itemExists(repoDir() / ".git"); }

bool ClaudeConfig::isSetUp() const { return hasClone() && itemExists(setUpMark(repoDir())); }

void ClaudeConfig::markSetUp(const fs::path &clone) {
    // O_NOFOLLOW makes the open fail on a link at the mark's path, and without O_TRUNC an existing
    // mark is left as it is; a failed open leaves no mark and reports nothing.
    const int fd = ::open(setUpMark(clone).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

bool ClaudeConfig::sharesSettings() const {
    const fs::path link = claudeDir() / "settings.json";
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return false;
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return false;
    // A relative target is resolved against the link's own folder, and both sides are normalized
    // before they are compared.
    if (target.is_relative()) target = link.parent_path() / target;
    return target.lexically_normal() == (repoDir() / "settings.json").lexically_normal();
}

QString ClaudeConfig::slug(const QString &text) {
    QString out;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Walks grapheme clusters: a cluster that is one ASCII letter or digit is kept, and any other
    // cluster, even one of several code units, becomes a single "-". For example, "/home/ann"
    // gives "-home-ann".
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const bool keep = end - start == 1 && isAsciiLetterOrDigit(text[start]);
        out += keep ? text[start] : QChar(u'-');
        start = end;
    }
    return out;
}

QString ClaudeConfig::homeSlug() const { return slug(ByteText::fromPath(home)); }

QString ClaudeConfig::rootSlug() const { return slug(QDir::cleanPath(ByteText::fromPath(projectsRoot))); }

std::optional<QString> ClaudeConfig::memoryKey(const QString &folder) const {
    // The slugs are plain ASCII, one character per character of the path, so their lengths
    // are the paths' lengths as a person counts them.
    const QString root = rootSlug();
    // For example, with root slug "-home-ann-Code", "-home-ann-Code-site" gives "Documents-site",
    // while "-home-ann-notes" falls through to the home slug and gives "notes".
    if (folder == root) return QString::fromLatin1(rootKey);
    if (folder.startsWith(root + u'-')) return QString::fromLatin1(rootKey) + u'-' + folder.mid(root.size() + 1);
    const QString homeText = homeSlug();
    if (folder.startsWith(homeText + u'-')) return folder.mid(homeText.size() + 1);
    return std::nullopt;
}

QString ClaudeConfig::projectFolder(const QString &key) const {
    const QString rootPrefix = QString::fromLatin1(rootKey) + u'-';
    // Keys beginning "Documents-" go under the root slug and any other key under the home slug, so
    // "notes" becomes "-home-ann-notes".
    if (key == QLatin1String(rootKey)) return rootSlug();
    if (key.startsWith(rootPrefix)) return rootSlug() + u'-' + key.mid(rootPrefix.size());
    return homeSlug() + u'-' + key;
}
