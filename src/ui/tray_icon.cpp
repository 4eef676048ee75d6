#include "ui/tray_icon.h"

#include "ui/fonts.h"
#include "ui/symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <algorithm>
#include <vector>

namespace TrayIcon {
namespace {

/// The icon's drawing is made for a box of 20 by 18 points (the arrows around the laptop).
constexpr qreal designWidth = 20;
constexpr qreal designHeight = 18;

/// The badge's digits, their top left corner at (0, 0), at `pixelSize`.
QPainterPath digitsPath(const QString &text, int pixelSize) {
    QFont font = Fonts::system(pixelSize, QFont::ExtraBold);
    font.setHintingPreference(QFont::PreferNoHinting);
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    return path.translated(-path.boundingRect().topLeft());
}

/// How far the outline reaches beyond the shapes, in pixels.
int outlineWidth(int side) { return std::max(1, qRound(side / 22.0)); }

/// The alpha of `mask` grown by `radius` pixels in every direction (a round brush).
QImage grown(const QImage &mask, int radius) {
    QImage result(mask.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    const int w = mask.width();
    const int h = mask.height();
    for (int y = 0; y < h; ++y) {
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int alpha = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    if (dx * dx + dy * dy > radius * radius + radius) continue;
                    const int sx = x + dx;
                    const int sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    alpha = std::max(alpha, qAlpha(mask.pixel(sx, sy)));
                }
            }
            out[x] = qRgba(alpha, alpha, alpha, alpha);
        }
    }
    return result;
}

/// `alpha`'s coverage filled with `color`.
QImage tinted(const QImage &alpha, const QColor &color) {
    QImage result = alpha;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

} // namespace

Look lookFor(std::optional<ColorScheme::Preference> scheme) {
    const QColor ink(24, 24, 24);
    const QColor paper(Qt::white);
    if (scheme == ColorScheme::Preference::dark) return {paper, Qt::transparent, ink};
    if (scheme == ColorScheme::Preference::light) return {ink, Qt::transparent, paper};
    return {paper, ink, ink};
}

QRectF arrowsRect(int count, int side) {
    if (count < 1 || side < smallestWithDigits) return QRectF(0, 0, side, side);
    const qreal shrunk = std::round(side * 0.72);
    return QRectF(0, side - shrunk, shrunk, shrunk);
}

std::optional<Badge> badge(int count, int side) {
    if (count < 1) return std::nullopt;
    Badge result;
    if (side < smallestWithDigits) {
        // No digit reads in so few pixels: a round mark says that something waits, the icon's
        // tooltip says how much.
        const qreal diameter = qRound(side * 0.45);
        result.rect = QRectF(side - diameter, 0, diameter, diameter);
        result.textRect = QRectF(result.rect.center(), QSizeF());
        return result;
    }
    result.text = count <= 99 ? QString::number(count) : QStringLiteral("99+");
    // Half the square high, its digits most of that: at 22 pixels an 11-pixel badge with digits
    // 7 pixels high, never shrunk as a wide icon would be.
    const qreal height = qRound(side * 0.5);
    int pixelSize = qRound(height * 0.9);
    QRectF text = digitsPath(result.text, pixelSize).boundingRect();
    // "99+" takes the whole width with the least room at its ends before its digits shrink.
    const qreal least = std::max(1.0, side / 22.0);
    while (pixelSize > 6 && text.width() + 2 * least > side)
        text = digitsPath(result.text, --pixelSize).boundingRect();
    const qreal padding = std::max(least, std::min(height * 0.25, (side - text.width()) / 2));
    const qreal width = std::min<qreal>(side, std::max(height, text.width() + 2 * padding));
    result.rect = QRectF(side - width, 0, width, height);
    result.textRect = QRectF(result.rect.center() - QPointF(text.width() / 2, text.height() / 2), text.size());
    result.pixelSize = pixelSize;
    return result;
}

QImage render(int count, int side, const Look &look) {
    const bool outlined = look.outline.alpha() > 0;
    const int reach = outlined ? outlineWidth(side) : 0;

    // The shapes in one colour, as a mask.
    QImage mask(side, side, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF arrows = arrowsRect(count, side);
    const qreal scale = (arrows.width() - 2 * reach) / designWidth;
    painter.save();
    painter.translate(arrows.left() + reach, arrows.top() + (arrows.height() - designHeight * scale) / 2);
    painter.scale(scale, scale);
    for (const auto &[name, points, weight, centre] :
         {std::tuple{u"arrow.triangle.2.circlepath", 15.5, Symbols::Weight::semibold, QPointF(10, 9)},
          std::tuple{u"laptopcomputer", 7.5, Symbols::Weight::black, QPointF(10, 9.5)}}) {
        if (const auto symbol = Symbols::symbol(name, points, weight))
            painter.fillPath(
                symbol->path.translated(centre - QPointF(symbol->size.width() / 2, symbol->size.height() / 2)),
                Qt::black);
    }
    painter.restore();

    const std::optional<Badge> mark = badge(count, side);
    if (mark) {
        // A clear margin parts the badge from the arrows beneath it.
        const qreal margin = std::max(1.0, side / 16.0);
        QPainterPath clear;
        clear.addRoundedRect(mark->rect.adjusted(-margin, -margin, margin, margin), mark->rect.height() / 2 + margin,
                             mark->rect.height() / 2 + margin);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(clear, Qt::black);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPainterPath pill;
        pill.addRoundedRect(mark->rect, mark->rect.height() / 2, mark->rect.height() / 2);
        painter.fillPath(pill, Qt::black);
    }
    painter.end();

    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter out(&picture);
    if (outlined) out.drawImage(0, 0, tinted(grown(mask, reach), look.outline));
    out.drawImage(0, 0, tinted(mask, look.glyph));
    if (mark && !mark->text.isEmpty()) {
        out.setRenderHint(QPainter::Antialiasing);
        out.fillPath(digitsPath(mark->text, mark->pixelSize).translated(mark->textRect.topLeft()), look.digits);
    }
    out.end();
    return picture;
}

QIcon icon(int count, const Look &look) {
    QIcon result;
    for (const int side : sides)
        result.addPixmap(QPixmap::fromImage(render(count, side, look)));
    return result;
}

} // namespace TrayIcon
