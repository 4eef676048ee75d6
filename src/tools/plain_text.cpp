/*
 * Makes any text fit to show on one line. It splits the text into grapheme clusters and writes
 * each out with control, format, surrogate and line or paragraph separator characters as backslash
 * escapes, and backslashes doubled. `escaped`, `quoted` (which also escapes the double quote and
 * adds quotes around the text) and `column` (which cuts only between whole clusters to fit a
 * width, then pads) all pass the text through `eachCluster`. `printable` works apart from this,
 * one UTF-16 unit at a time.
 */
#include "tools/plain_text.h"

#include <QTextBoundaryFinder>

namespace PlainText {
namespace {

constexpr char32_t zeroWidthJoiner = 0x200d;

/// Characters that break a line, steer a terminal or show nothing at all.
bool hidden(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

QString hex(char32_t c, int digits) { return QString::number(c, 16).rightJustified(digits, u'0'); }

void appendEscape(QString &out, char32_t c) {
    switch (c) {
    case u'\n': out += QStringLiteral("\\n"); return;
    case u'\t': out += QStringLiteral("\\t"); return;
    case u'\r': out += QStringLiteral("\\r"); return;
    default: break;
    }
    if (c < 0x100)
        out += QStringLiteral("\\x") + hex(c, 2);
    else if (c < 0x10000)
        out += QStringLiteral("\\u") + hex(c, 4);
    else
        out += QStringLiteral("\\U") + hex(c, 8);
}

/// Adds one grapheme cluster (a character with its marks, or an emoji sequence), written out.
void appendCluster(QString &out, QStringView cluster, bool quoteMarks) {
    for (qsizetype i = 0; i < cluster.size();) {
        char32_t c = cluster[i].unicode();
        qsizetype units = 1;
        // A valid pair is read as one code point, so its category is that of the real character; a
        // lone surrogate stays one unit.
        if (QChar::isHighSurrogate(c) && i + 1 < cluster.size() && cluster[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(cluster[i], cluster[i + 1]);
            units = 2;
        }
        const bool last = i + units == cluster.size();
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (quoteMarks && c == u'"')
            out += QStringLiteral("\\\"");
        else if (c == zeroWidthJoiner && !last)
            out += QChar(c); // joins the emoji of one sequence: seen, not hidden
        else if (hidden(c))
            appendEscape(out, c);
        else
            out += cluster.mid(i, units);
        i += units;
    }
}

/// Calls `take` with each grapheme cluster of `text`, written out, until it answers false.
template <typename Take> void eachCluster(const QString &text, bool quoteMarks, Take take) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        // The guard covers the finder's -1 at the end of the text: the rest is taken whole, so the
        // loop always moves forward.
        qsizetype end = clusters.toNextBoundary();
        if (end <= start) end = text.size();
        QString piece;
        appendCluster(piece, QStringView(text).mid(start, end - start), quoteMarks);
        if (!take(piece)) return;
        start = end;
    }
}

} // namespace

QString escaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    eachCluster(text, false, [&out](const QString &piece) {
        out += piece;
        return true;
    });
    return out;
}

QString quoted(const QString &text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    eachCluster(text, true, [&out](const QString &piece) {
        out += piece;
        return true;
    });
    out += u'"';
    return out;
}

QString column(const QString &text, qsizetype width) {
    QString out;
    out.reserve(width);
    eachCluster(text, false, [&out, width](const QString &piece) {
        // The width counts UTF-16 units of the written text, escapes included. Example: width 3
        // and "ab\n" gives "ab ", since "\n" is written as two units and would make four.
        if (out.size() + piece.size() > width) return false;
        out += piece;
        return true;
    });
    // The text never grows past `width`, so this only pads.
    return out.leftJustified(width, u' ');
}

QString printable(const QString &text) {
    QString out = text;
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
    return out;
}

} // namespace PlainText
