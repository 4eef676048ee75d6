/*
 * Builds a pixel-sized font of the given weight that tries Inter first, then DejaVu Sans.
 */
#include "ui/fonts.h"

#include <QStringList>

namespace Fonts {

QFont system(int pixelSize, QFont::Weight weight) {
    static const QStringList families{QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")};
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace Fonts
