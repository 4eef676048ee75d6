/*
 * Finds the outside programs the app runs, and checks git. gh and git-lfs are looked for as
 * absolute candidate paths, tried in order by firstRunnable. When the override variable is set,
 * its folders replace every other place, and confineProgramSearch also makes them this process's
 * PATH. checkGit runs the fixed git path once and reads its answer with parseToolVersion.
 */
#include "tools/tools.h"

#include "platform/byte_text.h"
#include "platform/user_folders.h"
#include "tools/shell.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace Tools {
namespace {

// Both stat and access take the path as the bytes ByteText makes of it; access asks whether the
// process's user may execute the file.
bool isRunnableFile(const QString &path) {
    const std::string bytes = ByteText::toBytes(path);
    struct stat info {};
    // Follows links; a folder never qualifies.
    if (::stat(bytes.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::access(bytes.c_str(), X_OK) == 0;
}

} // namespace

std::optional<QString> ownExecutableFolder() {
    std::error_code ec;
    // /proc/self/exe links to the running executable; on any error there is no folder, and so no
    // candidate beside it.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return std::nullopt;
    return ByteText::fromPath(self.parent_path());
}

std::optional<QStringList> searchPathOverride() {
    if (!qEnvironmentVariableIsSet(searchPathVariable)) return std::nullopt;
    // A variable that is set but empty yields an empty list, not none, so the search then finds
    // nothing instead of falling back.
    return qEnvironmentVariable(searchPathVariable).split(u':', Qt::SkipEmptyParts);
}

void confineProgramSearch() {
    if (const auto folders = searchPathOverride()) qputenv("PATH", QFile::encodeName(folders->join(u':')));
}

QStringList ghCandidates() {
    if (const auto folders = searchPathOverride()) {
        QStringList candidates;
        for (const QString &folder : *folders)
            candidates << folder + QStringLiteral("/gh");
        return candidates;
    }
    // A gh of the person's own (~/bin, a nix profile, Linuxbrew) is found through PATH, after
    // the places an installed app and the distribution use.
    QStringList candidates = builtInGhCandidates();
    // A PATH folder already among the built-in places keeps its earlier position: with /usr/bin in
    // PATH, /usr/bin/gh is tried once, as the last built-in.
    for (const QString &candidate : ghOnPath(qEnvironmentVariable("PATH")))
        if (!candidates.contains(candidate)) candidates << candidate;
    return candidates;
}

QStringList ghOnPath(const QString &path) {
    QStringList candidates;
    for (const QString &folder : path.split(u':', Qt::SkipEmptyParts)) {
        if (!folder.startsWith(u'/')) continue;
        // A trailing slash is not doubled: "/opt/tools/" and "/opt/tools" both give
        // "/opt/tools/gh".
        const QString candidate = (folder.endsWith(u'/') ? folder : folder + u'/') + QStringLiteral("gh");
        if (!candidates.contains(candidate)) candidates << candidate;
    }
    return candidates;
}

QStringList builtInGhCandidates() {
    QStringList candidates;
    if (auto folder = ownExecutableFolder()) candidates << *folder + QStringLiteral("/gh");
    candidates << ByteText::fromPath(UserFolders::home()) + QStringLiteral("/.local/bin/gh")
               << QStringLiteral("/opt/homebrew/bin/gh") << QStringLiteral("/usr/local/bin/gh")
               << QStringLiteral("/usr/bin/gh");
    return candidates;
}

std::optional<QString> firstRunnable(const QStringList &candidates) {
    for (const QString &candidate : candidates)
        if (isRunnableFile(candidate)) return candidate;
    return std::nullopt;
}

std::optional<QString> gh() { return firstRunnable(ghCandidates()); }

std::optional<QString> gitLfs() {
    QStringList folders;
    if (const auto confined = searchPathOverride()) {
        folders = *confined;
    } else {
        folders << QStringLiteral("/usr/bin") << QStringLiteral("/usr/local/bin");
        folders += qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    }
    QStringList candidates;
    for (const QString &folder : folders)
        if (folder.startsWith(u'/'))
            candidates << (folder.endsWith(u'/') ? folder : folder + u'/') + QStringLiteral("git-lfs");
    return firstRunnable(candidates);
}

QCoro::Task<GitCheck> checkGit() {
    const QStringList args{QString("--version")};
    // Ten is the limit in seconds that GitCheck's `runs` describes.
    ShellResult result = co_await Shell::run(QString::fromLatin1(git), args, std::nullopt, {}, std::nullopt, 10);
    if (!result.ok()) co_return GitCheck{};
    // git ran: an answer naming no version still counts as usable, since there is nothing to hold
    // against it.
    co_return GitCheck{true, parseToolVersion(result.out)};
}

QString oldGitText(const QString &version) {
    // Only major and minor of minimumGit are named: with "2.25.1" the sentence says git 2.31 or
    // newer is needed and ends "has git 2.25.1.".
    return QStringLiteral("Foldwright needs git ") + QString::number(minimumGit.major) + u'.' +
           QString::number(minimumGit.minor) +
           QStringLiteral(" or newer to download and save projects; this computer "
                          "has git ") +
           version + u'.';
}

} // namespace Tools
