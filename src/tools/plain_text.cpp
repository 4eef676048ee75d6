#include "tools/plain_text.h"

namespace PlainText {
namespace {

/// Adds `c` to `out`, written out when it is a control character.
void append(QString &out, QChar c) {
    switch (c.unicode()) {
    case u'\n': out += QStringLiteral("\\n"); return;
    case u'\t': out += QStringLiteral("\\t"); return;
    case u'\r': out += QStringLiteral("\\r"); return;
    default: break;
    }
    if (c.category() != QChar::Other_Control) {
        out += c;
        return;
    }
    out += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0');
}

} // namespace

QString escaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        append(out, c);
    return out;
}

QString quoted(const QString &text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        if (c == u'"')
            out += QStringLiteral("\\\"");
        else if (c == u'\\')
            out += QStringLiteral("\\\\");
        else
            append(out, c);
    }
    out += u'"';
    return out;
}

QString printable(const QString &text) {
    QString out = text;
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
    return out;
}

} // namespace PlainText
