/*
 * Builds the list's ease-in-out curve as one cubic Bézier segment ending at (1, 1).
 */
#include "ui/motion.h"

#include <QPointF>

namespace Motion {

QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace Motion
