/*
 * Names why a file or folder failed from an errno value: common file errors get fixed wording, and
 * any other number gets the system's message with its first letter lowered.
 */
#include "platform/error_text.h"

#include <cerrno>
#include <cstring>

namespace ErrorText {

QString plain(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("the disk is full");
    case EACCES:
    case EPERM: return QStringLiteral("permission denied");
    case EROFS: return QStringLiteral("the disk is read-only");
    case ENOTDIR: return QStringLiteral("part of its path is not a folder");
    case EISDIR: return QStringLiteral("it is a folder");
    case ELOOP: return QStringLiteral("its links lead round in a circle");
    case ENOENT: return QStringLiteral("it is not there");
    case EIO: return QStringLiteral("the disk reported an error");
    case EFBIG: return QStringLiteral("the file grew too large");
    default: break;
    }
    char buffer[256] = {};
    // The GNU strerror_r may return its own text instead of filling buffer, so the return value is
    // read, not buffer.
    QString text = QString::fromLocal8Bit(::strerror_r(errorNumber, buffer, sizeof buffer)); // GNU: answers the text
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text;
}

} // namespace ErrorText
