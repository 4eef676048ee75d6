#include "platform/install_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace InstallLocation {
namespace {

QString resolved(const QString &folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

} // namespace

std::optional<QString> executable() {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (self.isEmpty()) return std::nullopt;
    return self;
}

bool isInstalled(const QString &exe, const QString &home) {
    const QString path = QDir::cleanPath(exe);
    for (const QString &place :
         {resolved(home + QString::fromLatin1(personalPlace)), resolved(QString::fromLatin1(sharedPlace))})
        if (path == place + QString::fromLatin1(appTail)) return true;
    return false;
}

bool isInstalled() {
    const auto exe = executable();
    return exe && isInstalled(*exe, QDir::homePath());
}

std::optional<QString> bundle(const QString &exe) {
    const QFileInfo info(QDir::cleanPath(exe));
    const QDir folder = info.dir();
    if (folder.dirName() != u"bin") return std::nullopt;
    return QFileInfo(folder.absolutePath()).path();
}

std::optional<QString> infoValue(const QString &infoFile, const QString &key) {
    QFile file(infoFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') || line.startsWith(u'[')) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed() != key) continue;
        QString value = line.mid(equals + 1).trimmed();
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
