/*
 * Finds the name people give this computer: it reads the machine-info file, takes the first
 * PRETTY_HOSTNAME line, undoes its shell quoting with `unquote`, and falls back to the trimmed
 * network host name when that gives nothing. Both steps treat blank text as no name.
 */
#include "platform/computer_name.h"

#include "platform/byte_text.h"

#include <QFile>
#include <QSysInfo>

namespace ComputerName {
namespace {

/// One value as the shell would read it: double quotes keep backslash escapes, single quotes
/// keep everything, and outside quotes a backslash escapes the next character.
QString unquote(const QString &raw) {
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (quote == u'\'') {
            if (c == u'\'')
                quote = QChar();
            else
                out += c;
        } else if (c == u'\\' && i + 1 < raw.size()) {
            out += raw[++i];
        } else if (quote == u'"') {
            if (c == u'"')
                quote = QChar();
            else
                out += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::optional<QString> prettyName(const std::filesystem::path &file) {
    QFile in(ByteText::fromPath(file));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString text = QString::fromUtf8(in.readAll());
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (!line.startsWith(QStringLiteral("PRETTY_HOSTNAME="))) continue;
        // mid(16) skips exactly "PRETTY_HOSTNAME=", which is 16 characters.
        const QString value = unquote(line.mid(16)).trimmed();
        // Only the first matching line counts: a blank value there gives none, and later lines are
        // not searched.
        if (value.isEmpty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<QString> name(const std::filesystem::path &file, const QString &hostName) {
    if (auto pretty = prettyName(file)) return pretty;
    const QString host = hostName.trimmed();
    if (host.isEmpty()) return std::nullopt;
    return host;
}

std::optional<QString> name() { return name(machineInfo, QSysInfo::machineHostName()); }

} // namespace ComputerName
