#pragma once

// The faces the interface draws text with: Inter stands in for the system font, DejaVu behind it
// for characters it lacks. Sizes are pixels: one point of the design is one logical pixel,
// whatever the screen's DPI.

#include <QFont>

namespace Fonts {

QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Fonts
