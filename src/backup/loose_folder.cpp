/*
 * Makes a GitHub repository name from a folder name, and gives the folder's measured size as text.
 * repoNameFor lower-cases the name and walks it one grapheme cluster at a time. It keeps a cluster
 * only when that cluster is a single ASCII letter, digit, ".", "_" or "-", and turns every other
 * cluster into one "-". Runs of "-" are then collapsed into one.
 */
#include "backup/loose_folder.h"

#include "platform/byte_count.h"

#include <QTextBoundaryFinder>

namespace {

/// One user-perceived character counts as ASCII only as a single code point below 128, or as
/// the carriage return and line feed pair.
bool isAscii(QStringView character) {
    if (character == u"\r\n") return true;
    return character.size() == 1 && character.front().unicode() < 128;
}

bool isKept(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
}

} // namespace

std::optional<QString> LooseFolder::sizeText() const {
    if (!sizeKB) return std::nullopt;
    // The size is kept in kilobytes of 1,024 bytes, so it is turned back into bytes for the text.
    return ByteCount::fileText(*sizeKB * 1024);
}

QString LooseFolder::repoNameFor(const QString &name) {
    const QString lower = name.toLower();
    QString out;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end != -1; end = characters.toNextBoundary()) {
        const QStringView character = QStringView(lower).mid(start, end - start);
        start = end;
        // An "é" written as "e" plus a combining accent is one cluster, so it becomes a single
        // "-". A "\r\n" cluster passes isAscii but has two characters, so it also becomes "-".
        if (isAscii(character) && character.size() == 1 && isKept(character.front()))
            out += character.front();
        else
            out += u'-';
    }
    while (out.contains(QStringLiteral("--")))
        out.replace(QStringLiteral("--"), QStringLiteral("-"));
    qsizetype first = 0;
    qsizetype last = out.size();
    // For example, "--My Project." becomes "-my-project." after collapsing, then "my-project" once
    // both ends are trimmed.
    while (first < last && (out[first] == u'-' || out[first] == u'.'))
        ++first;
    while (last > first && (out[last - 1] == u'-' || out[last - 1] == u'.'))
        --last;
    return out.mid(first, last - first);
}
