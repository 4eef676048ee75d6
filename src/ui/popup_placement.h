#pragma once

// Where the window under the tray icon goes: next to the icon, on the side away from the panel
// that holds it (below a top panel, above a bottom one, beside a left or right one), and always
// wholly inside the screen's usable area. A pure function of the three rectangles involved.
//
//     const QPoint corner = PopupPlacement::place(icon, screen->availableGeometry(), popup.size());

#include <QPoint>
#include <QRect>
#include <QSize>

namespace PopupPlacement {

/// The edge of the screen along which the icon's panel lies.
enum class Edge { top, bottom, left, right };

/// The space kept between the icon and the window, in points.
inline constexpr int gap = 4;

/// The panel's edge: the side of the usable area the icon lies beyond; for an icon inside the
/// area (a panel the desktop does not keep free), the side of the area nearest to it.
Edge panelEdge(const QRect &icon, const QRect &available);

/// The top left corner of a window of `popup`'s size for the tray icon at `icon` (screen
/// coordinates) on a screen whose usable area is `available`. A window larger than the area is
/// kept at its top left.
QPoint place(const QRect &icon, const QRect &available, const QSize &popup);

} // namespace PopupPlacement
