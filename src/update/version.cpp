/*
 * Reads version texts as lists of 64-bit whole numbers and compares them place by place. isNewer
 * calls versionParts on both texts. versionParts trims v and V from both ends through bareVersion,
 * splits the rest on dots without empty pieces, and reads each piece through number, which gives 0
 * for anything that is not a decimal number in range.
 */
#include "update/version.h"

#include <QList>

#include <algorithm>
#include <limits>

namespace GitHub {
namespace {

bool isV(QChar c) { return c == u'v' || c == u'V'; }

/// An optional sign and then decimal digits, within 64 bits; anything else is 0.
std::int64_t number(QStringView piece) {
    qsizetype i = 0;
    const bool negative = !piece.isEmpty() && piece[0] == u'-';
    if (!piece.isEmpty() && (piece[0] == u'-' || piece[0] == u'+')) ++i;
    // An empty piece, or a sign with no digits after it, reads as 0.
    if (i == piece.size()) return 0;
    // The negative side reaches one further than the positive, so "-9223372036854775808" still
    // fits.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9') return 0;
        const std::uint64_t digit = c - u'0';
        // The same test as value * 10 + digit > limit, done without computing that sum so the
        // unsigned value never wraps; a piece one past the range reads as 0.
        if (value > (limit - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(value);
    // Only the negative limit 2^63 can equal value here; it maps straight to the minimum because
    // negating it as a signed number would overflow.
    return value == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
}

} // namespace

QString bareVersion(const QString &version) {
    qsizetype start = 0;
    qsizetype end = version.size();
    while (start < end && isV(version[start]))
        ++start;
    while (end > start && isV(version[end - 1]))
        --end;
    return version.mid(start, end - start);
}

std::vector<std::int64_t> versionParts(const QString &version) {
    const QString bare = bareVersion(version);
    std::vector<std::int64_t> parts;
    for (const QStringView piece : QStringView(bare).split(u'.', Qt::SkipEmptyParts))
        parts.push_back(number(piece));
    return parts;
}

bool isNewer(const QString &candidate, const QString &current) {
    const auto a = versionParts(candidate);
    const auto b = versionParts(current);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::int64_t x = i < a.size() ? a[i] : 0;
        const std::int64_t y = i < b.size() ? b[i] : 0;
        // A negative place is simply smaller, so "1.-1" is older than "1.0".
        if (x != y) return x > y;
    }
    return false;
}

} // namespace GitHub
