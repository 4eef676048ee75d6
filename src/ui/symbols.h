#pragma once

// The system symbols the interface draws, as vector paths of our own. A symbol is asked for by
// its system name at a point size and a weight, like a glyph; heavier weights draw thicker
// strokes. One point is one logical pixel.

#include <QPainterPath>
#include <QSizeF>
#include <QStringView>

#include <optional>

namespace Symbols {

enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

struct Symbol {
    /// The outline to fill, its bounding box at (0, 0).
    QPainterPath path;
    /// The symbol's natural size: the bounding box of `path`.
    QSizeF size;
};

/// The symbol of that name; none for a name we do not draw. Known: "arrow.triangle.2.circlepath"
/// (two circling arrows), "laptopcomputer", "ellipsis.circle", "exclamationmark.circle",
/// "checkmark.circle", "person.crop.circle", "chevron.right", "sparkles", "wifi.exclamationmark",
/// and the window's "arrow.clockwise", "gearshape", "hammer", "person.crop.circle.badge.questionmark",
/// "person.badge.key", "building.2", "checkmark" and "doc.on.doc".
std::optional<Symbol> symbol(QStringView name, qreal pointSize, Weight weight);

} // namespace Symbols
