#include "ui/fonts.h"

#include <QStringList>

namespace {

QFont font(const QStringList &families, int pixelSize, QFont::Weight weight) {
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

} // namespace

namespace Fonts {

QFont system(int pixelSize, QFont::Weight weight) {
    static const QStringList families{QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")};
    return font(families, pixelSize, weight);
}

QFont monospaced(int pixelSize, QFont::Weight weight) {
    static const QStringList families{QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono")};
    QFont f = font(families, pixelSize, weight);
    f.setStyleHint(QFont::Monospace);
    return f;
}

} // namespace Fonts
