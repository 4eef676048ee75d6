#pragma once

// The order in which a file manager lists names: letters without regard to case, runs of digits
// by their numeric value ("p2" before "p10"). Every sorted list of projects uses it.

#include <QLocale>
#include <QString>

namespace FinderOrder {

/// The locale whose rules order the names: the system's, except that the C and POSIX locales
/// (where the collator ignores numeric mode) are replaced by English.
QLocale collationLocale(const QLocale &system);

/// Negative, zero or positive as `a` goes before, together with or after `b`.
int compare(const QString &a, const QString &b);

inline bool less(const QString &a, const QString &b) { return compare(a, b) < 0; }

} // namespace FinderOrder
