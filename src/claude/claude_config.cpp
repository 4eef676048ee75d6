#include "claude/claude_config.h"

#include "platform/byte_text.h"
#include "platform/projects_folder.h"

#include <QDir>
#include <QTextBoundaryFinder>

namespace fs = std::filesystem;

namespace {

bool itemExists(const fs::path &path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool isAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

} // namespace

ClaudeConfig::ClaudeConfig(fs::path home_, std::optional<fs::path> projectsRoot_)
    : home(std::move(home_)), projectsRoot(projectsRoot_ ? std::move(*projectsRoot_) : home / "Documents") {}

ClaudeConfig ClaudeConfig::shared() { return ClaudeConfig(ProjectsFolder::home(), ProjectsFolder::path()); }

fs::path ClaudeConfig::claudeDir() const { return home / ".claude"; }

bool ClaudeConfig::usesLegacyDir() const {
    return itemExists(claudeDir() / ".claude-config-linked") && itemExists(home / ".claude-config" / ".git");
}

fs::path ClaudeConfig::repoDir() const {
    return usesLegacyDir() ? home / ".claude-config" : home / ".foldwright-claude";
}

fs::path ClaudeConfig::marker() const {
    return claudeDir() / (usesLegacyDir() ? ".claude-config-linked" : ".foldwright-linked");
}

bool ClaudeConfig::isSetUp() const { return itemExists(repoDir() / ".git"); }

QString ClaudeConfig::slug(const QString &text) {
    QString out;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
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
    if (folder == root) return QString::fromLatin1(rootKey);
    if (folder.startsWith(root + u'-')) return QString::fromLatin1(rootKey) + u'-' + folder.mid(root.size() + 1);
    const QString homeText = homeSlug();
    if (folder.startsWith(homeText + u'-')) return folder.mid(homeText.size() + 1);
    return std::nullopt;
}

QString ClaudeConfig::projectFolder(const QString &key) const {
    const QString rootPrefix = QString::fromLatin1(rootKey) + u'-';
    if (key == QLatin1String(rootKey)) return rootSlug();
    if (key.startsWith(rootPrefix)) return rootSlug() + u'-' + key.mid(rootPrefix.size());
    return homeSlug() + u'-' + key;
}
