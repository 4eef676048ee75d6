/*
 * Formats a version as dotted text, and reads one out of a tool's `--version` answer.
 */
#include "tools/tool_version.h"

#include <QRegularExpression>

QString ToolVersion::text() const {
    return QString::number(major) + u'.' + QString::number(minor) + u'.' + QString::number(patch);
}

std::optional<ToolVersion> parseToolVersion(const QString &answer) {
    static const QRegularExpression pattern(
        QStringLiteral("\\bversion (\\d{1,6})(?:\\.(\\d{1,6}))?(?:\\.(\\d{1,6}))?"));
    const QRegularExpressionMatch match = pattern.match(answer);
    if (!match.hasMatch()) return std::nullopt;
    // A missing minor or patch group captures empty text, which toInt reads as 0: "gh version 2"
    // gives 2.0.0.
    return ToolVersion{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}
