#pragma once

// The look of every window: Qt's Fusion style painted in the colours of our light or dark theme.

#include "ui/theme.h"

#include <QPalette>

namespace WindowStyle {

/// The theme's colours as a widget palette.
QPalette palette(const Theme &theme);
/// Makes the application use Fusion with the theme's palette.
void apply(const Theme &theme);
/// The theme that matches the desktop's current colours.
Theme desktopTheme();

} // namespace WindowStyle
