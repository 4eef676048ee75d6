#pragma once

// The app's own icon, for the window and the desktop's application list: the tray icon's circling
// arrows and laptop in white on a blue rounded square. Drawn in code like the tray icon, so the
// two never drift apart; the build writes the icon theme's files from it (app_icon_files.cpp).
//
//     window->setWindowIcon(AppIcon::icon());
//     QImage large = AppIcon::image(256);

#include <QIcon>
#include <QImage>

#include <array>
#include <filesystem>

namespace AppIcon {

/// The name the icon goes by in the icon theme and the launcher's Icon= line.
inline constexpr const char *themeName = "foldwright";
/// The sizes, in pixels, that the icon theme gets and the window offers.
inline constexpr std::array sizes{16, 24, 32, 48, 64, 128, 256};

/// The icon, `pixels` wide and high.
QImage image(int pixels);
/// The icon at every size of `sizes`.
QIcon icon();

/// Writes the icon theme's files below `folder`: hicolor/<n>x<n>/apps/foldwright.png for every
/// size. Answers whether every file was written.
bool writeThemeFiles(const std::filesystem::path &folder);

} // namespace AppIcon
