/*
 * Draws the focus frame as a 2-pixel blue rounded outline inset by one pixel, its corner radius at
 * most 7 and at most half its height.
 */
#include "ui/focus_ring.h"

#include "ui/theme.h"

#include <QPainter>

#include <algorithm>

void FocusRing::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::matching(palette()).color(NamedColor::blue), 2));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = std::min<qreal>(7, ring.height() / 2);
    painter.drawRoundedRect(ring, radius, radius);
}
