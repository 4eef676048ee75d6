#include "ui/menu_bar_icon.h"

#include "ui/fonts.h"
#include "ui/symbols.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>

namespace MenuBarIcon {
namespace {

/// Width of the area that holds the two symbols; the badge overlaps its last 5 points.
constexpr qreal symbolArea = 20;
constexpr qreal badgeOverlap = 5;
constexpr qreal badgeHeight = 11;
constexpr qreal badgeMinWidth = 11;

/// The badge font is 8.5 points. Pixel sizes are whole numbers, so the text is shaped at a
/// hundred times the size and scaled down, which keeps its metrics and outline exact.
constexpr qreal badgeFontPoints = 8.5;
constexpr int textMagnification = 100;

QFont badgeFont() {
    QFont font = Fonts::system(qRound(badgeFontPoints * textMagnification), QFont::ExtraBold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QSizeF measure(const QString &text) {
    const QFontMetricsF metrics(badgeFont());
    return QSizeF(metrics.horizontalAdvance(text), metrics.height()) / textMagnification;
}

/// The text's outline in points, the top left of its line box at `topLeft`.
QPainterPath textOutline(const QString &text, QPointF topLeft) {
    const QFont font = badgeFont();
    QPainterPath path;
    path.addText(QPointF(0, QFontMetricsF(font).ascent()), font, text);
    QTransform toPoints;
    toPoints.translate(topLeft.x(), topLeft.y());
    toPoints.scale(1.0 / textMagnification, 1.0 / textMagnification);
    return toPoints.map(path);
}

/// Draws a symbol at its natural size, centred on `centre`; nothing when it is not available.
void drawSymbol(QPainter &painter, QStringView name, qreal pointSize, Symbols::Weight weight, QPointF centre) {
    const std::optional<Symbols::Symbol> symbol = Symbols::symbol(name, pointSize, weight);
    if (!symbol) return;
    const QPointF origin = centre - QPointF(symbol->size.width() / 2, symbol->size.height() / 2);
    painter.fillPath(symbol->path.translated(origin), Qt::black);
}

} // namespace

Image image(int count) {
    Image icon;
    icon.size = QSizeF(symbolArea, height);
    icon.accessibilityDescription = QStringLiteral("Foldwright");
    if (count < 1) return icon;

    icon.accessibilityDescription = QStringLiteral("Foldwright, %1 need attention").arg(count);
    icon.badgeText = count <= 99 ? QString::number(count) : QStringLiteral("99+");
    icon.badgeTextSize = measure(icon.badgeText);
    icon.badgeWidth = qMax(icon.badgeTextSize.width() + 5, badgeMinWidth);
    icon.size.setWidth(symbolArea + icon.badgeWidth - badgeOverlap);
    return icon;
}

void Image::draw(QPainter &painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Screen coordinates grow downwards: the symbol area's centre is (10, 9), and the laptop
    // sits half a point below it.
    drawSymbol(painter, u"arrow.triangle.2.circlepath", 15.5, Symbols::Weight::semibold, QPointF(10, 9));
    drawSymbol(painter, u"laptopcomputer", 7.5, Symbols::Weight::black, QPointF(10, 9.5));

    if (!badgeText.isEmpty()) {
        // Flush with the top and the right edge.
        const QRectF badge(size.width() - badgeWidth, 0, badgeWidth, badgeHeight);
        QPainterPath margin;
        margin.addRoundedRect(badge.adjusted(-1.5, -1.5, 1.5, 1.5), 7, 7);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(margin, Qt::black);

        QPainterPath pill;
        pill.addRoundedRect(badge, 5.5, 5.5);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillPath(pill, Qt::black);

        // The text's box sits half a point above the badge's centre.
        const QPointF textTopLeft(badge.center().x() - badgeTextSize.width() / 2,
                                  badge.center().y() - badgeTextSize.height() / 2 - 0.5);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(textOutline(badgeText, textTopLeft), Qt::black);
    }
    painter.restore();
}

QImage Image::render(qreal scale, const QColor &tint) const {
    QImage pixels(qCeil(size.width() * scale), qCeil(size.height() * scale), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter painter(&pixels);
    paint(painter, QPointF(0, 0), scale, tint);
    return pixels;
}

void Image::paint(QPainter &target, QPointF origin, qreal scale, const QColor &tint) const {
    // The icon clears pixels under its badge margin, so it is drawn on a layer of its own; the
    // layer sits on whole pixels and the fraction of `origin` moves the drawing inside it.
    const QPoint whole(qFloor(origin.x()), qFloor(origin.y()));
    const QPointF fraction = origin - QPointF(whole);
    QImage layer(qCeil(size.width() * scale + fraction.x()), qCeil(size.height() * scale + fraction.y()),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.translate(fraction);
    painter.scale(scale, scale);
    draw(painter);
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(layer.rect(), tint);
    painter.end();
    target.drawImage(whole, layer);
}

bool preview(const QString &path) {
    constexpr int tileWidth = 272;
    constexpr int tileHeight = 208;
    constexpr int magnification = 8;
    constexpr std::array counts{0, 3, 12};
    struct Row {
        QColor background;
        QColor tint;
    };
    const std::array rows{Row{QColor::fromRgbF(0.93f, 0.93f, 0.93f), Qt::black},
                          Row{QColor::fromRgbF(0.16f, 0.16f, 0.16f), Qt::white}};

    QImage sheet(tileWidth * int(counts.size()), tileHeight * int(rows.size()), QImage::Format_ARGB32_Premultiplied);
    if (sheet.isNull()) return false;
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < counts.size(); ++c) {
            const QPoint tile(int(c) * tileWidth, int(r) * tileHeight);
            painter.fillRect(QRect(tile, QSize(tileWidth, tileHeight)), rows[r].background);
            const Image icon = image(counts[c]);
            const QPointF offset((tileWidth - magnification * icon.size.width()) / 2,
                                 (tileHeight - magnification * icon.size.height()) / 2);
            icon.paint(painter, QPointF(tile) + offset, magnification, rows[r].tint);
        }
    }
    painter.end();
    return sheet.save(path, "PNG");
}

} // namespace MenuBarIcon
