/*
 * Finds the running executable through /proc/self/exe, checks it against the two install places,
 * and reads keys from the Info.ini beside its bin folder. infoValue(key) chains executable, bundle
 * and the file reader; version keeps that chain's first answer for the life of the process, so a
 * later edit to Info.ini is not seen.
 */
#include "platform/install_location.h"

#include "platform/byte_text.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <fstream>
#include <string>

namespace InstallLocation {
namespace {

/// The folder with its links resolved, every byte of its name kept.
QString resolved(const QString &folder) {
    std::error_code ec;
    // canonical fails when the folder is missing; the cleaned text is used then, so a place that
    // does not exist still compares, just unresolved.
    const std::filesystem::path canonical = std::filesystem::canonical(ByteText::toPath(folder), ec);
    return ec ? QDir::cleanPath(folder) : ByteText::fromPath(canonical);
}

} // namespace

std::optional<QString> executable() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec || self.empty()) return std::nullopt;
    return ByteText::fromPath(self);
}

bool isInstalled(const QString &exe, const QString &home) {
    // The executable is only cleaned here, while each install place is resolved, so a resolved
    // executable matches even when home or /opt is reached through a link.
    const QString path = QDir::cleanPath(exe);
    for (const QString &place :
         {resolved(home + QString::fromLatin1(personalPlace)), resolved(QString::fromLatin1(sharedPlace))})
        if (path == place + QString::fromLatin1(appTail)) return true;
    return false;
}

bool isInstalled() {
    const auto exe = executable();
    return exe && isInstalled(*exe, ByteText::fromPath(UserFolders::home()));
}

std::optional<QString> bundle(const QString &exe) {
    const QFileInfo info(QDir::cleanPath(exe));
    const QDir folder = info.dir();
    if (folder.dirName() != u"bin") return std::nullopt;
    // Example: /x/Foldwright.app/bin/foldwright gives folder /x/Foldwright.app/bin, whose parent
    // /x/Foldwright.app is returned.
    return QFileInfo(folder.absolutePath()).path();
}

std::optional<QString> infoValue(const QString &infoFile, const QString &key) {
    std::ifstream in(ByteText::toPath(infoFile), std::ios::binary);
    if (!in) return std::nullopt;
    for (std::string raw; std::getline(in, raw);) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') || line.startsWith(u'[')) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed() != key) continue;
        QString value = line.mid(equals + 1).trimmed();
        // One pair of surrounding quotes is removed: key = "1.2" gives 1.2; a lone quote is kept,
        // and key = "" becomes empty and is then answered as none.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
        if (value.trimmed().isEmpty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<QString> infoValue(const QString &key) {
    const auto exe = executable();
    if (!exe) return std::nullopt;
    const auto app = bundle(*exe);
    if (!app) return std::nullopt;
    return infoValue(*app + QStringLiteral("/Info.ini"), key);
}

QString version() {
    static const QString version =
        infoValue(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("dev"));
    return version;
}

} // namespace InstallLocation
