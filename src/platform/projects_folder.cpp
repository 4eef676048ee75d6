/*
 * Decides which folder holds the projects: the one stored in the settings when it is absolute and
 * passes problem, else Documents, else ~/Documents. display shortens paths under home to ~,
 * settingProblem explains why a stored choice was rejected, and pick asks the desktop for a
 * folder.
 */
#include "platform/projects_folder.h"

#include "platform/byte_text.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/standard_path.h"
#include "platform/user_folders.h"

namespace ProjectsFolder {
namespace {

const QString settingKey = QStringLiteral("projectsFolder");

/// The path's standard form as text, every byte kept.
QString standardized(const std::filesystem::path &path) { return ByteText::fromPath(standardPath(path)); }

/// The folder the settings name; none when they name none.
std::optional<std::filesystem::path> stored() {
    const std::optional<std::filesystem::path> chosen = Defaults::location(settingKey);
    // An empty stored value counts as no choice, so it yields no settingProblem and the default is
    // used quietly.
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen;
}

/// Why the stored folder `chosen` is not used, as the end of a sentence; none when it is.
std::optional<QString> refusal(const std::filesystem::path &chosen) {
    if (!chosen.is_absolute())
        return QStringLiteral("Write its full path, starting with \"/\", or pick the folder from the gear menu.");
    return problem(chosen);
}

} // namespace

std::filesystem::path home() { return UserFolders::home(); }

std::filesystem::path defaultPath() {
    const std::filesystem::path documents = UserFolders::documents();
    // When the system's Documents folder is refused itself, for example when it is the home
    // folder, ~/Documents is used without being checked again.
    if (problem(documents)) return home() / "Documents";
    return documents;
}

std::filesystem::path path() {
    const std::optional<std::filesystem::path> chosen = stored();
    // A stored folder that is relative or refused is passed over silently here; settingProblem is
    // what tells the person why.
    if (!chosen || refusal(*chosen)) return defaultPath();
    return *chosen;
}

QString displayName() { return display(path()); }

QString display(const std::filesystem::path &folder) {
    const QString p = standardized(folder);
    const QString h = standardized(home());
    QString shown = p;
    if (p == h)
        shown = QStringLiteral("~");
    else if (p.startsWith(h + u'/'))
        shown = u'~' + p.mid(h.size());
    // For reading: bytes that are not UTF-8 show as replacement characters.
    return QString::fromUtf8(ByteText::toBytes(shown));
}

void set(const std::optional<std::filesystem::path> &folder) {
    if (!folder)
        Defaults::remove(settingKey);
    else
        Defaults::setLocation(settingKey, standardPath(*folder));
}

std::optional<QString> settingProblem() {
    const std::optional<std::filesystem::path> chosen = stored();
    if (!chosen) return std::nullopt;
    const std::optional<QString> why = refusal(*chosen);
    if (!why) return std::nullopt;
    // The stored path is shown as its raw text read as UTF-8, not shortened by display, so the
    // person sees what the settings file says.
    return QStringLiteral("Your settings file names \"") + QString::fromUtf8(chosen->native()) +
           QStringLiteral("\" as the projects folder, which Foldwright can't use, so it uses ") +
           display(defaultPath()) + QStringLiteral(" instead. ") + *why;
}

std::optional<QString> problem(const std::filesystem::path &folder) {
    const QString p = standardized(folder);
    const QString h = standardized(home());
    // Only exact matches are refused here; a folder below /home or /Users other than home itself
    // passes this check.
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
    // The dialog opens at the folder in use, which is the default whenever the stored one is
    // refused.
    request.startFolder = path();
    return desktop.pickFolder(request);
}

} // namespace ProjectsFolder
