#pragma once

// The faces the window and the icon draw text with: Inter stands in for the system font and
// JetBrains Mono for the monospaced one, DejaVu behind both for characters they lack. Sizes are
// pixels: one point of the design is one logical pixel, whatever the screen's DPI.

#include <QFont>

namespace Fonts {

QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospaced(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Fonts
