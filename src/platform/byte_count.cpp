/*
 * Turns a signed byte count into display text in two ways. `fileText` uses decimal units, rounding
 * to each unit's decimals and then trimming trailing zeros. `limitText` steps through binary units
 * and prints four significant digits. The two functions share no state.
 */
#include "platform/byte_count.h"

#include <array>
#include <cmath>

namespace ByteCount {
namespace {

struct Unit {
    const char *name;
    int decimals;
};
// Entry 0 is KB and each later entry is 1,000 times the one before; `decimals` sets both the
// rounding and the printed precision.
constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

double rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

QString fileText(std::int64_t bytes) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // The magnitude of the smallest value does not fit the signed type.
    const std::uint64_t magnitude =
        bytes < 0 ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    if (magnitude < 1000)
        return sign + QString::number(magnitude) +
               (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    double value = static_cast<double>(magnitude) / 1000.0;
    std::size_t unit = 0;
    // Example: 1,500,000 bytes start as 1,500 KB, then one pass gives 1.5 with unit 1 (MB).
    while (unit + 1 < units.size() && value >= 1000.0) {
        value /= 1000.0;
        ++unit;
    }
    // 999,999 bytes round to 1,000 KB: that is written as 1 MB.
    if (unit + 1 < units.size() && rounded(value, units[unit].decimals) >= 1000.0) {
        value /= 1000.0;
        ++unit;
    }
    QString number = QString::number(rounded(value, units[unit].decimals), 'f', units[unit].decimals);
    // Trimming only runs when there is a point, so "100" KB keeps its zeros, while a GB value of
    // 2.10 becomes "2.1" and 3.00 becomes "3".
    if (number.contains(u'.')) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.')) number.chop(1);
    }
    return sign + number + u' ' + QString::fromLatin1(units[unit].name);
}

QString limitText(std::int64_t bytes) {
    static constexpr std::array<const char *, 3> binary{"KiB", "MiB", "GiB"};
    // Any count under 1,024, negative ones included, prints as plain bytes.
    if (bytes < 1024) return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (unit + 1 < binary.size() && value >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    // Example: 1,536 bytes give 1.5 in unit 0, printed "1.5 KiB"; the 'g' format drops trailing
    // zeros itself.
    return QString::number(value, 'g', 4) + u' ' + QString::fromLatin1(binary[unit]);
}

} // namespace ByteCount
