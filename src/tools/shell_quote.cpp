/*
 * Builds one double-quoted shell word, escaping each character a POSIX shell still treats
 * specially there.
 */
#include "tools/shell_quote.h"

namespace ShellQuote {

QString doubleQuoted(const QString &text) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\' || c == u'$' || c == u'`') quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

} // namespace ShellQuote
