#pragma once

// The menu-bar icon: two circling arrows around a small laptop and, when rows need an action, a
// rounded badge with their count at the right edge. It is drawn in code, in black, as a template:
// whoever shows it tints its opaque pixels (the panel's foreground colour, a preview's tint).
// The badge's digits are holes, so the panel shows through them.
//
//     MenuBarIcon::Image icon = MenuBarIcon::image(3);       // 26 × 18 points, badge "3"
//     QImage pixels = icon.render(2, Qt::white);              // 52 × 36 pixels for a 2× panel

#include <QImage>
#include <QSizeF>
#include <QString>

class QColor;
class QPainter;

namespace MenuBarIcon {

/// The height of every icon, in points.
inline constexpr qreal height = 18;

struct Image {
    /// In points; one point is one logical pixel.
    QSizeF size;
    /// Always set: the icon is meant to be tinted.
    bool isTemplate = true;
    QString accessibilityDescription;
    /// The badge's text; empty when there is no badge.
    QString badgeText;
    /// 0 when there is no badge.
    qreal badgeWidth = 0;
    /// The badge text's measured width and height in the badge font.
    QSizeF badgeTextSize;

    /// Draws the icon in black into the rectangle (0, 0, size) of `painter`'s current
    /// coordinates. It clears what lies under the badge's margin, so draw it on a layer of its own.
    void draw(QPainter &painter) const;
    /// The icon at `scale` pixels per point, every opaque pixel in `tint`.
    QImage render(qreal scale, const QColor &tint) const;
    /// Draws the icon tinted onto `target` at `scale`, its top left corner at `origin`.
    void paint(QPainter &target, QPointF origin, qreal scale, const QColor &tint) const;
};

/// The icon for `count` rows that need an action; no badge when the count is below 1, "99+"
/// from 100 on.
Image image(int count);

/// Writes a preview sheet to the PNG file at `path` (replacing any file there): the icon for the
/// counts 0, 3 and 12, eight times enlarged, in light (top) and dark (bottom), 816 × 416 pixels.
/// Answers whether the file was written.
bool preview(const QString &path);

} // namespace MenuBarIcon
