#pragma once

// The look of every window: Qt's Fusion style painted in the colours of our light or dark theme,
// with Inter as the one face of every text, menus, tooltips and dialogs included, also when a
// platform theme puts its own face in place later. Applying it again changes only the colours.

#include "ui/theme.h"

#include <QFont>
#include <QPalette>

namespace WindowStyle {

/// The theme's colours as a widget palette.
QPalette palette(const Theme &theme);
/// The application's font: the window's text face at the size of menus and dialogs.
QFont font();
/// Makes the application use Fusion with the theme's palette and our font.
void apply(const Theme &theme);
/// The theme that matches the desktop's current colours.
Theme desktopTheme();

} // namespace WindowStyle
