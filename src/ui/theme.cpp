/*
 * Turns a Theme's appearance into concrete colours: fixed RGB values for each named colour in
 * light and dark, translucent black or white for text, and an opaque window background. textColor
 * builds on these. It flattens the row highlight over the window so both backgrounds are opaque,
 * then tests a candidate's WCAG contrast against each. If the colour fails, it mixes it towards
 * black or white in 1% steps. flatten and contrast are pure static helpers the rest depends on.
 */
#include "ui/theme.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

QColor withOpacity(QColor color, qreal opacity) {
    // Multiplies the existing alpha rather than replacing it: the dark secondary label at alpha
    // 140 becomes about 70.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace

Theme Theme::matching(const QPalette &palette) {
    // Lightness runs 0 to 255, so 128 splits dark windows from light ones.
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
    // Reached only for a value outside the enumerators, since every case returns.
    return label();
}

QColor Theme::label() const {
    return appearance == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor Theme::secondaryLabel() const {
    // Light: black at 0.6, not 0.5, so that captions read at 4.5:1 on the window and on a lit row.
    return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 153);
}

QColor Theme::windowBackground() const {
    return appearance == Appearance::dark ? QColor(30, 30, 30) : QColor(246, 246, 246);
}

QColor Theme::rowHighlight() const {
    QColor light = label();
    // Replaces the label's alpha of 217 rather than scaling it, so the highlight is 6% black or
    // white.
    light.setAlphaF(0.06);
    return light;
}

QColor Theme::textColor(const QColor &color) const {
    const QColor window = windowBackground();
    const QColor lit = flatten(rowHighlight(), window);
    const auto reads = [&](const QColor &text) {
        return contrast(flatten(text, window), window) >= readable && contrast(flatten(text, lit), lit) >= readable;
    };
    if (reads(color)) return color;
    // Towards black in light, towards white in dark, a step at a time: the same hue, deeper or paler.
    const QColor ink = appearance == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
    // Mixing starts from the opaque colour as it shows on the window, so every step is opaque. In
    // light, step 30 takes a channel of 255 to lround(178.5) = 179.
    const QColor base = onWindow(color);
    for (int step = 1; step <= 100; ++step) {
        const double t = step / 100.0;
        const auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
        const QColor moved(mix(base.red(), ink.red()), mix(base.green(), ink.green()), mix(base.blue(), ink.blue()));
        if (reads(moved)) return moved;
    }
    // Same colour as step 100, where the mix equals ink exactly.
    return ink;
}

QColor Theme::onWindow(const QColor &color) const { return flatten(color, windowBackground()); }

QColor Theme::flatten(const QColor &top, const QColor &bottom) {
    const double a = top.alphaF();
    // Alpha-weighted blend, so the result is opaque. Example: black at 0.06 over 246 gives
    // lround(0.9647 × 0.94 × 255) = 231.
    const auto mix = [a](double over, double under) { return int(std::lround((over * a + under * (1 - a)) * 255)); };
    return QColor(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()), mix(top.blueF(), bottom.blueF()));
}

double Theme::contrast(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &c) {
        // The sRGB transfer curve, which turns a channel from 0 to 1 into linear light.
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Puts the lighter colour on top, so the order of the arguments does not matter. The added
    // 0.05 keeps black finite: black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
