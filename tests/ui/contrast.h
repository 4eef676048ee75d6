#pragma once

// WCAG 2's contrast ratio, worked out here from its definition so that the tests do not take the
// product's own word for it.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace contrast {

inline double luminance(const QColor &color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

/// From 1 (the same) to 21 (black on white); text needs 4.5.
inline double ratio(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace contrast
