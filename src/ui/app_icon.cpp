/*
 * Draws the app icon at any pixel size: a rounded blue square with the tray glyph in white. The
 * sizes are either gathered into one QIcon, or each is written as a PNG into a hicolor theme
 * folder.
 */
#include "ui/app_icon.h"

#include "ui/menu_bar_icon.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <fstream>
#include <string>

namespace AppIcon {

QImage image(int pixels) {
    QImage pixelsOut(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    pixelsOut.fill(Qt::transparent);
    QPainter painter(&pixelsOut);
    painter.setRenderHint(QPainter::Antialiasing);

    // The square leaves a small margin, as desktop icons do, and has generously rounded corners.
    const qreal margin = pixels / 16.0;
    // At 64 pixels the margin is 4, so the tile spans from 4 to 60 and is 56 wide, with corners of
    // radius about 12.3.
    const QRectF tile(margin, margin, pixels - 2 * margin, pixels - 2 * margin);
    QPainterPath square;
    square.addRoundedRect(tile, tile.width() * 0.22, tile.width() * 0.22);
    painter.fillPath(square, Theme::light().color(NamedColor::blue));

    // The tray icon's drawing, three fifths of the square wide, in its middle.
    const MenuBarIcon::Image glyph = MenuBarIcon::image(0);
    const qreal scale = tile.width() * 0.6 / glyph.size.width();
    // Taking half the scaled glyph away from the tile's centre puts the glyph in the middle; one
    // scale serves both width and height, so its proportions stay.
    const QPointF origin = tile.center() - QPointF(glyph.size.width(), glyph.size.height()) * scale / 2;
    glyph.paint(painter, origin, scale, Qt::white);
    painter.end();
    return pixelsOut;
}

QIcon icon() {
    QIcon all;
    for (const int size : sizes)
        all.addPixmap(QPixmap::fromImage(image(size)));
    return all;
}

bool writeThemeFiles(const std::filesystem::path &folder) {
    bool all = true;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image(size).save(&buffer, "PNG")) {
            all = false;
            // A size that fails to encode is skipped and makes the result false; the other sizes
            // are still written.
            continue;
        }
        const std::string side = std::to_string(size);
        const std::filesystem::path target =
            folder / "hicolor" / (side + "x" + side) / "apps" / (std::string(themeName) + ".png");
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(png.constData(), png.size());
        out.close();
        // A folder that could not be made and a failed write both count as failure.
        if (ec || !out) all = false;
    }
    return all;
}

} // namespace AppIcon
