/*
 * Collects a sign-in run's output under a mutex. Each call scans the whole collected text for a
 * device code, so a code split across pieces is still found, and it reports that code only once.
 */
#include "tools/sign_in_output.h"

#include <QRegularExpression>
#include <QStringList>

std::optional<QString> OutputBuffer::append(const QString &text) {
    // gh's device codes: four capitals or digits, a hyphen, four more.
    static const QRegularExpression code(QStringLiteral("[A-Z0-9]{4}-[A-Z0-9]{4}"));
    const std::lock_guard guard(lock_);
    buffer_ += text;
    // After the first code, text is still kept for lastLine but is no longer searched.
    if (sentCode_) return std::nullopt;
    const QRegularExpressionMatch match = code.match(buffer_);
    if (!match.hasMatch()) return std::nullopt;
    sentCode_ = true;
    return match.captured();
}

QString OutputBuffer::lastLine() const {
    QString copy;
    {
        const std::lock_guard guard(lock_);
        copy = buffer_;
    }
    const QStringList lines = copy.split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}
