#include "platform/projects_folder.h"

#include "platform/byte_text.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QDir>

namespace ProjectsFolder {
namespace {

const QString settingKey = QStringLiteral("projectsFolder");

/// "." and ".." resolved, no doubled or trailing "/".
QString standardized(const std::filesystem::path &path) { return QDir::cleanPath(ByteText::fromPath(path)); }

} // namespace

std::filesystem::path home() { return ByteText::toPath(QDir::homePath()); }

std::filesystem::path defaultPath() { return home() / "Documents"; }

std::filesystem::path path() {
    const std::optional<QString> chosen = Defaults::string(settingKey);
    if (!chosen || chosen->isEmpty()) return defaultPath();
    return ByteText::toPath(*chosen);
}

QString displayName() { return display(path()); }

QString display(const std::filesystem::path &folder) {
    const QString p = standardized(folder);
    const QString h = standardized(home());
    if (p == h) return QStringLiteral("~");
    if (p.startsWith(h + u'/')) return u'~' + p.mid(h.size());
    return p;
}

void set(const std::optional<std::filesystem::path> &folder) {
    if (!folder)
        Defaults::remove(settingKey);
    else
        Defaults::set(settingKey, standardized(*folder));
}

std::optional<QString> problem(const std::filesystem::path &folder) {
    const QString p = standardized(folder);
    const QString h = standardized(home());
    if (p == u"/" || p == h || p == u"/Users" || p == u"/home")
        return QStringLiteral("Pick a folder inside your home folder, like Documents or a Projects folder.");
    // Plain text prefixes, so ".claude-config" or "Library Projects" count too.
    for (const char *own : {"/.claude", "/Library", "/.config", "/.local", "/.cache"})
        if (p.startsWith(h + QLatin1String(own)))
            return QStringLiteral("That folder belongs to the system or to Claude. Pick a normal folder.");
    return std::nullopt;
}

std::optional<std::filesystem::path> pick(Desktop &desktop) {
    Desktop::FolderRequest request;
    request.title = QStringLiteral("Local projects folder");
    request.message = QStringLiteral(
        "Pick the folder on this computer that holds your projects. Other computers can use a different folder.");
    request.prompt = QStringLiteral("Use This Folder");
    request.startFolder = path();
    return desktop.pickFolder(request);
}

} // namespace ProjectsFolder
