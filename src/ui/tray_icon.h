#pragma once

// The tray's picture of the menu-bar icon. A tray slot is square (22 or 24 pixels on most panels)
// and a tray scales down whatever is wider, so here the icon is drawn square at each size a tray
// asks for, with the count's badge inside the square at its top right corner, over the arrows.
// Its colours follow the desktop's light or dark preference, which tells what the panel is likely
// to be; where that is not known, the icon is light with a dark outline, readable on any panel.
//
//     const TrayIcon::Look look = TrayIcon::lookFor(ColorScheme::Preference::dark);
//     tray.setIcon(TrayIcon::icon(3, look));

#include "platform/color_scheme.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>

#include <array>
#include <optional>

namespace TrayIcon {

struct Look {
    /// The arrows, the laptop and the badge.
    QColor glyph;
    /// Around all of it; transparent for none.
    QColor outline;
    /// The badge's digits.
    QColor digits;

    bool operator==(const Look &) const = default;
};

/// Light on a dark desktop, dark on a light one, outlined where the desktop does not say.
Look lookFor(std::optional<ColorScheme::Preference> scheme);

/// The square sizes, in pixels, drawn for a tray to choose from.
inline constexpr std::array<int, 6> sides{16, 22, 24, 32, 48, 64};

/// Where the badge goes in a square of `side` pixels.
struct Badge {
    /// Empty for a mark without digits.
    QString text;
    QRectF rect;
    /// The digits' outline box, inside `rect`.
    QRectF textRect;
    /// The digits' font size in pixels.
    int pixelSize = 0;
};
/// Below this side a badge's digits cannot be read: the badge is a round mark without them.
inline constexpr int smallestWithDigits = 20;

/// The badge for `count`: none below 1, "99+" from 100 on; a round mark without digits in a
/// square smaller than `smallestWithDigits`.
std::optional<Badge> badge(int count, int side);
/// Where the arrows and the laptop go in a square of `side` pixels: the whole square, or beside a
/// badge with digits a smaller square at the bottom left, so that the badge covers less of them.
QRectF arrowsRect(int count, int side);

/// The icon for `count` in a square of `side` by `side` pixels.
QImage render(int count, int side, const Look &look);
/// The icon at every size of `sides`.
QIcon icon(int count, const Look &look);

} // namespace TrayIcon
