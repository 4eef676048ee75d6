#pragma once

// Which of two version texts is newer. Both are read as dotted whole numbers after every "v"
// and "V" is trimmed from both ends; a piece that is not a decimal number counts as 0, and a
// shorter list is filled with zeros:
//
//     GitHub::isNewer("v1.10", "1.9")   // true: numbers, not text order
//     GitHub::isNewer("1.2.0", "1.2")   // false: equal
//     GitHub::isNewer("0.0.1", "dev")   // true: "dev" reads as 0

#include <QString>

#include <cstdint>
#include <vector>

namespace GitHub {

/// `version` with every "v" and "V" trimmed from both ends: "v2.0" gives "2.0".
QString bareVersion(const QString &version);

/// The whole numbers of a version text, in order; empty pieces are dropped.
std::vector<std::int64_t> versionParts(const QString &version);

/// True when `candidate` is strictly newer than `current`.
bool isNewer(const QString &candidate, const QString &current);

} // namespace GitHub
