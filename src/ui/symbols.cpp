#include "ui/symbols.h"

#include <QLineF>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QtMath>

namespace Symbols {
namespace {

/// Stroke width in points per point of size.
qreal strokeFactor(Weight weight) {
    switch (weight) {
    case Weight::ultraLight: return 0.035;
    case Weight::thin: return 0.05;
    case Weight::light: return 0.07;
    case Weight::regular: return 0.088;
    case Weight::medium: return 0.1;
    case Weight::semibold: return 0.112;
    case Weight::bold: return 0.128;
    case Weight::heavy: return 0.145;
    case Weight::black: return 0.162;
    }
    return 0.088;
}

/// A point on the circle of `radius` around the origin; `degrees` counted anticlockwise from
/// the right, on screen (y grows downwards).
QPointF onCircle(qreal radius, qreal degrees) {
    const qreal a = qDegreesToRadians(degrees);
    return {radius * qCos(a), -radius * qSin(a)};
}

/// One arrow of the pair: an arc running clockwise from `fromDegrees` to `toDegrees`, ending in
/// a triangular head that points along the circle.
QPainterPath circlingArrow(qreal radius, qreal stroke, qreal fromDegrees, qreal toDegrees) {
    QPainterPath arc;
    const QRectF circle(-radius, -radius, 2 * radius, 2 * radius);
    arc.arcMoveTo(circle, fromDegrees);
    arc.arcTo(circle, fromDegrees, toDegrees - fromDegrees);
    QPainterPathStroker stroker;
    stroker.setWidth(stroke);
    stroker.setCapStyle(Qt::FlatCap);
    QPainterPath body = stroker.createStroke(arc);

    const qreal halfBase = 1.5 * stroke;
    const qreal length = 2.4 * stroke;
    const QPointF base = onCircle(radius, toDegrees);
    const QPointF outward = base / radius;
    const QPointF clockwise(-outward.y(), outward.x());
    QPolygonF head;
    head << base + outward * halfBase << base + clockwise * length << base - outward * halfBase;
    head << head.first();
    QPainterPath headPath;
    headPath.addPolygon(head);
    headPath.closeSubpath();
    return body.united(headPath);
}

QPainterPath arrowsCircle(qreal size, qreal stroke) {
    const qreal radius = 0.43 * size;
    QPainterPath upper = circlingArrow(radius, stroke, 158, 24);
    QPainterPath lower = circlingArrow(radius, stroke, 338, 204);
    return upper.united(lower);
}

QPainterPath laptop(qreal size, qreal stroke) {
    const qreal screenWidth = 0.88 * size;
    const qreal screenHeight = 0.6 * size;
    const qreal corner = 0.14 * size;
    QPainterPath screen;
    screen.addRoundedRect(QRectF(-screenWidth / 2, 0, screenWidth, screenHeight), corner, corner);
    const QRectF inner(-screenWidth / 2 + stroke, stroke, screenWidth - 2 * stroke, screenHeight - 2 * stroke);
    const qreal innerCorner = qMax<qreal>(0, corner - stroke / 2);
    screen.addRoundedRect(inner, innerCorner, innerCorner);
    screen.setFillRule(Qt::OddEvenFill);

    const qreal baseWidth = 1.16 * size;
    const qreal gap = 0.047 * size;
    QPainterPath base;
    base.addRoundedRect(QRectF(-baseWidth / 2, screenHeight + gap, baseWidth, stroke), stroke / 2, stroke / 2);
    return screen.united(base);
}

} // namespace

std::optional<Symbol> symbol(QStringView name, qreal pointSize, Weight weight) {
    const qreal stroke = strokeFactor(weight) * pointSize;
    QPainterPath path;
    if (name == u"arrow.triangle.2.circlepath")
        path = arrowsCircle(pointSize, stroke);
    else if (name == u"laptopcomputer")
        path = laptop(pointSize, stroke);
    else
        return std::nullopt;
    const QRectF box = path.boundingRect();
    path.translate(-box.topLeft());
    return Symbol{path, box.size()};
}

} // namespace Symbols
