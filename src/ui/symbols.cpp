/*
 * Builds each named symbol as a filled QPainterPath from simple geometry. Lines become fillable
 * areas through QPainterPathStroker, and parts combine with united, subtracted and intersected.
 * Each builder draws around the origin in fractions of the point size, with a stroke width of
 * strokeFactor times that size. symbol() picks the builder by name, then moves the result so that
 * its bounding box starts at (0, 0) and reports that box as the size.
 */
#include "ui/symbols.h"

#include <QLineF>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QtMath>

namespace Symbols {
namespace {

/// Stroke width in points per point of size.
qreal strokeFactor(Weight weight) {
    // At 17 points, regular gives 0.088 × 17 ≈ 1.5 points of stroke.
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
    // Reached only for a value outside the enum; it falls back to regular's factor.
    return 0.088;
}

/// A point on the circle of `radius` around the origin; `degrees` counted anticlockwise from
/// the right, on screen (y grows downwards).
QPointF onCircle(qreal radius, qreal degrees) {
    const qreal a = qDegreesToRadians(degrees);
    // The sine is negated because screen y grows downwards: onCircle(r, 90) is (0, -r), straight
    // up.
    return {radius * qCos(a), -radius * qSin(a)};
}

/// One arrow of the pair: an arc running clockwise from `fromDegrees` to `toDegrees`, ending in
/// a triangular head that points along the circle.
QPainterPath circlingArrow(qreal radius, qreal stroke, qreal fromDegrees, qreal toDegrees) {
    QPainterPath arc;
    const QRectF circle(-radius, -radius, 2 * radius, 2 * radius);
    // arcMoveTo puts the pen at the start angle, so no line runs in from the origin; Qt counts
    // angles anticlockwise, so a span with toDegrees below fromDegrees runs clockwise.
    arc.arcMoveTo(circle, fromDegrees);
    arc.arcTo(circle, fromDegrees, toDegrees - fromDegrees);
    QPainterPathStroker stroker;
    stroker.setWidth(stroke);
    // Flat caps end the body exactly at toDegrees, where the base of the head sits.
    stroker.setCapStyle(Qt::FlatCap);
    QPainterPath body = stroker.createStroke(arc);

    const qreal halfBase = 1.5 * stroke;
    const qreal length = 2.4 * stroke;
    const QPointF base = onCircle(radius, toDegrees);
    const QPointF outward = base / radius;
    // Outward turned a quarter: at the top, outward (0, -1) gives (1, 0), rightwards, which is
    // clockwise on screen.
    const QPointF clockwise(-outward.y(), outward.x());
    QPolygonF head;
    // The head's two base corners lie 1.5 strokes outside and inside the arc's end, and its tip
    // lies 2.4 strokes ahead along the circle.
    head << base + outward * halfBase << base + clockwise * length << base - outward * halfBase;
    head << head.first();
    QPainterPath headPath;
    headPath.addPolygon(head);
    headPath.closeSubpath();
    return body.united(headPath);
}

QPainterPath arrowsCircle(qreal size, qreal stroke) {
    const qreal radius = 0.43 * size;
    // The two arrows are the same 134-degree clockwise arc turned half a circle apart, leaving
    // gaps at the left and the right for the heads.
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
    // The inner corner shrinks with the inset and is clamped at 0 when the stroke is wider than
    // twice the corner.
    const qreal innerCorner = qMax<qreal>(0, corner - stroke / 2);
    screen.addRoundedRect(inner, innerCorner, innerCorner);
    // Odd-even fill makes the inner rectangle a hole, leaving a frame one stroke thick.
    screen.setFillRule(Qt::OddEvenFill);

    const qreal baseWidth = 1.16 * size;
    const qreal gap = 0.047 * size;
    QPainterPath base;
    // The base is wider than the screen and sits a small gap below it, one stroke tall with fully
    // rounded ends.
    base.addRoundedRect(QRectF(-baseWidth / 2, screenHeight + gap, baseWidth, stroke), stroke / 2, stroke / 2);
    return screen.united(base);
}

/// A round-capped stroke along `line`.
QPainterPath strokeOf(const QPainterPath &line, qreal stroke) {
    QPainterPathStroker stroker;
    stroker.setWidth(stroke);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

/// The outline of a circle of `radius` around the origin.
QPainterPath ring(qreal radius, qreal stroke) {
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), radius, radius);
    return strokeOf(circle, stroke);
}

QPainterPath dot(QPointF centre, qreal radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

/// The circled symbols share one circle: a little wider than the point size, as a glyph's is.
qreal circleRadius(qreal size) { return 0.59 * size; }

QPainterPath ellipsisCircle(qreal size, qreal stroke) {
    const qreal radius = circleRadius(size);
    QPainterPath path = ring(radius, stroke);
    // The dots grow with the stroke, so heavier weights get heavier dots.
    const qreal dotRadius = 0.075 * size + 0.25 * stroke;
    for (const qreal x : {-0.3 * size, 0.0, 0.3 * size})
        path = path.united(dot({x, 0}, dotRadius));
    return path;
}

/// An upright exclamation mark centred on the origin, `height` tall.
QPainterPath exclamation(qreal height, qreal stroke) {
    QPainterPath bar;
    bar.moveTo(0, -height / 2 + stroke / 2);
    bar.lineTo(0, height * 0.18);
    // The bar runs from the top to 0.18 of the height below the centre and is drawn slightly
    // heavier than the stroke; the dot sits near the bottom end.
    return strokeOf(bar, stroke * 1.15).united(dot({0, height / 2 - stroke * 0.6}, stroke * 0.62));
}

QPainterPath exclamationCircle(qreal size, qreal stroke) {
    return ring(circleRadius(size), stroke).united(exclamation(0.62 * size, stroke));
}

QPainterPath checkmarkCircle(qreal size, qreal stroke) {
    QPainterPath tick;
    tick.moveTo(-0.27 * size, 0.02 * size);
    tick.lineTo(-0.08 * size, 0.24 * size);
    tick.lineTo(0.28 * size, -0.25 * size);
    return ring(circleRadius(size), stroke).united(strokeOf(tick, stroke));
}

QPainterPath personCropCircle(qreal size, qreal stroke) {
    const qreal radius = circleRadius(size);
    QPainterPath figure = dot({0, -0.17 * size}, 0.21 * size);
    QPainterPath shoulders;
    shoulders.addEllipse(QPointF(0, 0.62 * size), 0.43 * size, 0.36 * size);
    QPainterPath inside;
    // The shoulders' ellipse reaches beyond the ring, so intersecting it with the ring's inner
    // disc (radius less half a stroke) cuts it at the ring's inner edge.
    inside.addEllipse(QPointF(0, 0), radius - stroke / 2, radius - stroke / 2);
    figure = figure.united(shoulders.intersected(inside));
    return ring(radius, stroke).united(figure);
}

QPainterPath chevronRight(qreal size, qreal stroke) {
    QPainterPath line;
    line.moveTo(-0.19 * size, -0.4 * size);
    line.lineTo(0.19 * size, 0);
    line.lineTo(-0.19 * size, 0.4 * size);
    // The chevron is stroked a quarter heavier than the plain lines.
    return strokeOf(line, 1.25 * stroke);
}

/// A four-pointed star with hollow sides, its points `radius` from `centre`.
QPainterPath star(QPointF centre, qreal radius) {
    // Control points pulled 0.14 of the radius out from the centre make each side curve inwards
    // between two points.
    const qreal pinch = 0.14 * radius;
    QPainterPath path;
    path.moveTo(centre + QPointF(0, -radius));
    path.quadTo(centre + QPointF(pinch, -pinch), centre + QPointF(radius, 0));
    path.quadTo(centre + QPointF(pinch, pinch), centre + QPointF(0, radius));
    path.quadTo(centre + QPointF(-pinch, pinch), centre + QPointF(-radius, 0));
    path.quadTo(centre + QPointF(-pinch, -pinch), centre + QPointF(0, -radius));
    path.closeSubpath();
    return path;
}

QPainterPath sparkles(qreal size, qreal stroke) {
    // Heavier weights swell the stars as they thicken a stroke.
    const qreal swell = 1 + stroke / size;
    QPainterPath path = star({-0.12 * size, 0.12 * size}, 0.5 * size * swell);
    path = path.united(star({0.36 * size, -0.36 * size}, 0.22 * size * swell));
    return path.united(star({0.42 * size, 0.4 * size}, 0.14 * size * swell));
}

/// Wi-Fi's fan of arcs over its dot, with an exclamation mark at its right.
QPainterPath wifiExclamation(qreal size, qreal stroke) {
    const QPointF base(-0.2 * size, 0.38 * size);
    QPainterPath path = dot(base, 1.1 * stroke);
    // Two arcs, of 0.36 and 0.68 of the size, each running from 135 to 45 degrees clockwise: a
    // quarter circle opening upwards over the dot.
    for (const qreal radius : {0.36 * size, 0.68 * size}) {
        const QRectF circle(base.x() - radius, base.y() - radius, 2 * radius, 2 * radius);
        QPainterPath arc;
        arc.arcMoveTo(circle, 135);
        arc.arcTo(circle, 135, -90);
        path = path.united(strokeOf(arc, 1.2 * stroke));
    }
    // The exclamation mark is shifted right by 0.58 of the size, clear of the arcs.
    return path.united(exclamation(0.8 * size, stroke).translated(0.58 * size, 0));
}

QPainterPath stroked(const QPainterPath &outline, qreal stroke) { return strokeOf(outline, stroke); }

// Runs 310 degrees clockwise from 110 to -200 (that is, 160), leaving a 50-degree gap at the upper
// left for the head.
QPainterPath clockwiseArrow(qreal size, qreal stroke) { return circlingArrow(0.42 * size, stroke, 110, -200); }

QPainterPath gear(qreal size, qreal stroke) {
    const qreal outer = 0.48 * size;
    const qreal inner = 0.36 * size;
    QPolygonF teeth;
    // Eight teeth, one every 45 degrees; each adds four points, rising from the inner radius at
    // ±16 degrees to a flat top on the outer radius at ±9 degrees.
    for (int i = 0; i < 8; ++i) {
        const qreal middle = i * 45.0;
        teeth << onCircle(inner, middle - 16) << onCircle(outer, middle - 9) << onCircle(outer, middle + 9)
              << onCircle(inner, middle + 16);
    }
    teeth << teeth.first();
    QPainterPath wheel;
    wheel.addPolygon(teeth);
    QPainterPath hole;
    const qreal radius = 0.15 * size;
    hole.addEllipse(QPointF(0, 0), radius, radius);
    // The hole is cut out of the wheel, and then a ring one stroke wide is added on its edge,
    // narrowing the hole by half a stroke and giving it a rim.
    return wheel.subtracted(hole).united(stroked(hole, stroke));
}

QPainterPath hammer(qreal size, qreal stroke) {
    QPainterPath handle;
    handle.moveTo(-0.4 * size, 0.42 * size);
    handle.lineTo(0.12 * size, -0.1 * size);
    QPainterPath head;
    QPolygonF block;
    block << QPointF(-0.12 * size, -0.3 * size) << QPointF(0.12 * size, -0.48 * size)
          << QPointF(0.46 * size, -0.14 * size) << QPointF(0.28 * size, 0.04 * size)
          << QPointF(-0.12 * size, -0.3 * size);
    head.addPolygon(block);
    // The handle is stroked at 1.6 strokes, and the head is a solid filled quadrilateral.
    return stroked(handle, 1.6 * stroke).united(head);
}

QPainterPath person(qreal size, qreal stroke, QPointF centre, qreal scale) {
    QPainterPath figure;
    const qreal headRadius = 0.16 * size * scale;
    figure.addEllipse(centre + QPointF(0, -0.12 * size * scale), headRadius, headRadius);
    QPainterPath shoulders;
    const QRectF body(centre.x() - 0.3 * size * scale, centre.y() + 0.1 * size * scale, 0.6 * size * scale,
                      0.5 * size * scale);
    shoulders.arcMoveTo(body, 180);
    // A negative span from 180 goes clockwise over the top to 0, the upper half of the ellipse,
    // which makes the shoulders' arch.
    shoulders.arcTo(body, 180, -180);
    return figure.united(stroked(shoulders, stroke));
}

QPainterPath circleOfSize(qreal size, qreal stroke) {
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), 0.48 * size, 0.48 * size);
    return stroked(circle, stroke);
}

QPainterPath personInCircle(qreal size, qreal stroke) {
    QPainterPath clip;
    clip.addEllipse(QPointF(0, 0), 0.48 * size, 0.48 * size);
    // The person is clipped to the circle's full radius, so the shoulders stop at the ring's
    // centre line.
    return circleOfSize(size, stroke).united(person(size, stroke, QPointF(0, 0.02 * size), 0.9).intersected(clip));
}

QPainterPath questionBadge(qreal size, qreal stroke) {
    const QPointF centre(0.42 * size, 0.36 * size);
    QPainterPath badge;
    badge.addEllipse(centre, 0.24 * size, 0.24 * size);
    QPainterPath mark;
    const QRectF curl(centre.x() - 0.08 * size, centre.y() - 0.15 * size, 0.16 * size, 0.14 * size);
    mark.arcMoveTo(curl, 160);
    // A curl of 250 degrees clockwise from 160, then a line down to just below the badge's centre,
    // forms the question mark's hook and stem.
    mark.arcTo(curl, 160, -250);
    mark.lineTo(centre.x(), centre.y() + 0.04 * size);
    QPainterPath dot;
    dot.addEllipse(QPointF(centre.x(), centre.y() + 0.12 * size), stroke * 0.6, stroke * 0.6);
    QPainterPath cutout;
    cutout.addEllipse(centre, 0.3 * size, 0.3 * size);
    // The figure is cut back by a circle larger than the badge, leaving a gap around it; the mark
    // and its dot are then cut out of the badge, so they show as holes.
    return personInCircle(size, stroke)
        .subtracted(cutout)
        .united(badge.subtracted(stroked(mark, stroke * 0.8)).subtracted(dot));
}

QPainterPath personWithKey(qreal size, qreal stroke) {
    QPainterPath figure = person(size, stroke, QPointF(-0.12 * size, 0), 1.0);
    QPainterPath key;
    key.addEllipse(QPointF(0.3 * size, 0.1 * size), 0.1 * size, 0.1 * size);
    QPainterPath shaft;
    shaft.moveTo(0.3 * size, 0.2 * size);
    shaft.lineTo(0.3 * size, 0.5 * size);
    // A second moveTo starts a separate subpath: the key's tooth, branching right from the shaft.
    shaft.moveTo(0.3 * size, 0.4 * size);
    shaft.lineTo(0.4 * size, 0.4 * size);
    return figure.united(stroked(key, stroke)).united(stroked(shaft, stroke));
}

QPainterPath buildings(qreal size, qreal stroke) {
    QPainterPath outline;
    outline.addRect(QRectF(-0.42 * size, -0.46 * size, 0.5 * size, 0.92 * size));
    // Both rectangles share one path, so a single stroke outlines both buildings; they meet along
    // x = 0.08 of the size.
    outline.addRect(QRectF(0.08 * size, -0.1 * size, 0.34 * size, 0.56 * size));
    QPainterPath result = stroked(outline, stroke);
    // Six filled windows, in two columns and three rows, all inside the taller building.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column) {
            QPainterPath window;
            window.addRect(QRectF((-0.32 + 0.18 * column) * size, (-0.32 + 0.22 * row) * size, 0.1 * size, 0.1 * size));
            result = result.united(window);
        }
    return result;
}

QPainterPath checkmark(qreal size, qreal stroke) {
    QPainterPath tick;
    tick.moveTo(-0.4 * size, 0.02 * size);
    tick.lineTo(-0.12 * size, 0.32 * size);
    tick.lineTo(0.42 * size, -0.36 * size);
    return stroked(tick, 1.3 * stroke);
}

QPainterPath documents(qreal size, qreal stroke) {
    const qreal corner = 0.08 * size;
    QPainterPath back;
    back.addRoundedRect(QRectF(-0.38 * size, -0.46 * size, 0.56 * size, 0.7 * size), corner, corner);
    QPainterPath front;
    front.addRoundedRect(QRectF(-0.18 * size, -0.24 * size, 0.56 * size, 0.7 * size), corner, corner);
    QPainterPath cover;
    // The cover is the front page's rectangle grown by a full stroke on each side, so subtracting
    // it erases the back page's outline behind the front and leaves half a stroke of gap around
    // it.
    cover.addRect(
        QRectF(-0.18 * size - stroke, -0.24 * size - stroke, 0.56 * size + 2 * stroke, 0.7 * size + 2 * stroke));
    return stroked(back, stroke).subtracted(cover).united(stroked(front, stroke));
}

} // namespace

std::optional<Symbol> symbol(QStringView name, qreal pointSize, Weight weight) {
    const qreal stroke = strokeFactor(weight) * pointSize;
    QPainterPath path;
    if (name == u"arrow.triangle.2.circlepath")
        path = arrowsCircle(pointSize, stroke);
    else if (name == u"laptopcomputer")
        path = laptop(pointSize, stroke);
    else if (name == u"ellipsis.circle")
        path = ellipsisCircle(pointSize, stroke);
    else if (name == u"exclamationmark.circle")
        path = exclamationCircle(pointSize, stroke);
    else if (name == u"checkmark.circle")
        path = checkmarkCircle(pointSize, stroke);
    else if (name == u"person.crop.circle")
        path = personCropCircle(pointSize, stroke);
    else if (name == u"chevron.right")
        path = chevronRight(pointSize, stroke);
    else if (name == u"sparkles")
        path = sparkles(pointSize, stroke);
    else if (name == u"wifi.exclamationmark")
        path = wifiExclamation(pointSize, stroke);
    else if (name == u"arrow.clockwise")
        path = clockwiseArrow(pointSize, stroke);
    else if (name == u"gearshape")
        path = gear(pointSize, stroke);
    else if (name == u"hammer")
        path = hammer(pointSize, stroke);
    else if (name == u"person.crop.circle.badge.questionmark")
        path = questionBadge(pointSize, stroke);
    else if (name == u"person.badge.key")
        path = personWithKey(pointSize, stroke);
    else if (name == u"building.2")
        path = buildings(pointSize, stroke);
    else if (name == u"checkmark")
        path = checkmark(pointSize, stroke);
    else if (name == u"doc.on.doc")
        path = documents(pointSize, stroke);
    else
        return std::nullopt;
    // Builders draw around the origin, partly at negative coordinates; translating by the box's
    // top-left puts every symbol at (0, 0), so a box at (-8, -8), 16 × 16, becomes (0, 0), 16 ×
    // 16.
    const QRectF box = path.boundingRect();
    path.translate(-box.topLeft());
    return Symbol{path, box.size()};
}

} // namespace Symbols
