#include "ui/theme.h"

#include <QPalette>

namespace {

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace

Theme Theme::matching(const QPalette &palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? dark() : light();
}

QColor Theme::color(NamedColor name) const {
    const bool isDark = appearance == Appearance::dark;
    switch (name) {
    case NamedColor::blue: return isDark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case NamedColor::orange: return isDark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case NamedColor::purple: return isDark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case NamedColor::red: return isDark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case NamedColor::green: return isDark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case NamedColor::dimmed: return withOpacity(secondaryLabel(), 0.5);
    }
    return label();
}

QColor Theme::label() const {
    return appearance == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor Theme::secondaryLabel() const {
    return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor Theme::windowBackground() const {
    return appearance == Appearance::dark ? QColor(30, 30, 30) : QColor(246, 246, 246);
}
