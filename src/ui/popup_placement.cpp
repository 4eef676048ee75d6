/*
 * Computes where the tray window goes in two steps. panelEdge decides which side of the usable
 * area holds the icon's panel. place then sets the window beside the icon on the opposite side,
 * centred on the icon along that edge, and clamps it into the area.
 */
#include "ui/popup_placement.h"

#include <algorithm>
#include <array>

namespace PopupPlacement {

// QRect's bottom and right are inclusive, so these tests catch an icon lying wholly outside the
// area. They run in order, so an icon beyond a corner (above and left) counts as top.
Edge panelEdge(const QRect &icon, const QRect &available) {
    if (icon.bottom() < available.top()) return Edge::top;
    if (icon.top() > available.bottom()) return Edge::bottom;
    if (icon.right() < available.left()) return Edge::left;
    if (icon.left() > available.right()) return Edge::right;
    const QPoint centre = icon.center();
    // For an icon inside the area, take the distance from its centre to each side. With an area of
    // 0..1919 by 0..1079 and a centre at (1900, 540), the distances are 540, 539, 1900 and 19, so
    // the result is right. min_element keeps the first of equal values, so ties go top, bottom,
    // left, right.
    const std::array<std::pair<int, Edge>, 4> distances{{{centre.y() - available.top(), Edge::top},
                                                         {available.bottom() - centre.y(), Edge::bottom},
                                                         {centre.x() - available.left(), Edge::left},
                                                         {available.right() - centre.x(), Edge::right}}};
    return std::min_element(distances.begin(), distances.end(),
                            [](const auto &a, const auto &b) { return a.first < b.first; })
        ->second;
}

QPoint place(const QRect &icon, const QRect &available, const QSize &popup) {
    QPoint corner;
    switch (panelEdge(icon, available)) {
    // bottom() + 1 is the first row under the icon. An icon ending at row 23 puts the window's top
    // at 28.
    case Edge::top: corner = QPoint(icon.center().x() - popup.width() / 2, icon.bottom() + 1 + gap); break;
    // An icon starting at row 1050 with a 300-high window gives y = 746. The window covers rows
    // 746..1045, leaving four free rows.
    case Edge::bottom: corner = QPoint(icon.center().x() - popup.width() / 2, icon.top() - gap - popup.height()); break;
    case Edge::left: corner = QPoint(icon.right() + 1 + gap, icon.center().y() - popup.height() / 2); break;
    case Edge::right: corner = QPoint(icon.left() - gap - popup.width(), icon.center().y() - popup.height() / 2); break;
    }
    // Inside the usable area; where the window is larger, its top left corner stays on it.
    const auto fit = [](int value, int low, int length, int room) {
        // Clamps into [low, low + room − length]; max is applied last, so low wins when the window
        // is longer than the room. With low 0, room 1080 and length 400, a value of 900 becomes
        // 680. With length 1200 the bound is −120, and the result is 0.
        return std::max(low, std::min(value, low + room - length));
    };
    corner.setX(fit(corner.x(), available.left(), popup.width(), available.width()));
    corner.setY(fit(corner.y(), available.top(), popup.height(), available.height()));
    return corner;
}

} // namespace PopupPlacement
