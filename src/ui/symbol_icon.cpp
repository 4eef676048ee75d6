/*
 * Renders a drawn symbol into a QIcon holding square pixmaps at 1x and 2x device pixel ratio, with
 * the symbol's path centred in the square; an unknown name gives a null icon.
 */
#include "ui/symbol_icon.h"

#include "ui/symbols.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace SymbolIcon {

QIcon icon(const QString &name, qreal pointSize, const QColor &color, int box) {
    const std::optional<Symbols::Symbol> symbol = Symbols::symbol(name, pointSize, Symbols::Weight::regular);
    if (!symbol) return {};
    // With box 0 the side is the symbol's larger dimension rounded up, so 13.2 × 11.7 gives 14.
    const int side = box > 0 ? box : static_cast<int>(std::ceil(std::max(symbol->size.width(), symbol->size.height())));
    QIcon result;
    for (const qreal scale : {1.0, 2.0}) {
        // The pixmap has side × scale device pixels, but with its ratio set it paints in side
        // logical units, so the same path and translation serve both scales.
        QPixmap pixmap(QSize(side, side) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate((side - symbol->size.width()) / 2, (side - symbol->size.height()) / 2);
        painter.fillPath(symbol->path, color);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace SymbolIcon
