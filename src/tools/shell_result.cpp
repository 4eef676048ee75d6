/*
 * Builds ShellResult's failure sentence. message picks a source stream, splits it into trimmed,
 * non-empty lines, and prefers the last line that starts with fatal or error.
 */
#include "tools/shell_result.h"

#include <QStringList>

namespace {

QString trimSpacesAndTabs(const QString &line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(line[begin]))
        ++begin;
    while (end > begin && blank(line[end - 1]))
        --end;
    return line.mid(begin, end - begin);
}

} // namespace

QString ShellResult::stoppedText() { return QStringLiteral("It took too long and was stopped."); }

QString ShellResult::message() const {
    if (timedOut) return stoppedText();
    // An err of only white space counts as blank, so a child that wrote just a newline there falls
    // back to out.
    const QString &source = err.trimmed().isEmpty() ? out : err;
    QStringList lines;
    for (const QString &piece : source.split(u'\n', Qt::SkipEmptyParts)) {
        QString line = trimSpacesAndTabs(piece);
        if (!line.isEmpty()) lines.append(line);
    }
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString lower = it->toLower();
        if (lower.startsWith(u"fatal") || lower.startsWith(u"error")) return *it;
    }
    if (!lines.isEmpty()) return lines.last();
    // Reached when neither stream holds a visible line; for example, status 128 with empty output
    // gives Exit code 128.
    return QStringLiteral("Exit code %1").arg(status);
}
