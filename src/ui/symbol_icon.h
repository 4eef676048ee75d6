#pragma once

// Our drawn system symbols as Qt icons and pixmaps, for buttons and labels.

#include <QColor>
#include <QIcon>
#include <QString>

namespace SymbolIcon {

/// The symbol `name` at `pointSize`, filled with `color` and centred in a square of `box` points
/// (0: the symbol's own size); a null icon for a name we do not draw.
QIcon icon(const QString &name, qreal pointSize, const QColor &color, int box = 0);

} // namespace SymbolIcon
