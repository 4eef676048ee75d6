#pragma once

// What the tray shows: the icon for a count of rows that need an action, in the look that suits
// the panel. A value; the app makes a new one whenever the store's count or the desktop's colour
// preference changes and shows it on its tray icon.

#include "ui/menu_bar_icon.h"
#include "ui/tray_icon.h"

#include <QIcon>

class QSystemTrayIcon;

struct MenuBarLabel {
    int count = 0;
    TrayIcon::Look look = TrayIcon::lookFor(std::nullopt);

    MenuBarIcon::Image image() const { return MenuBarIcon::image(count); }
    /// The icon as square pictures at each size a tray may ask for.
    QIcon icon() const { return TrayIcon::icon(count, look); }
    /// Puts the icon on `tray`, its accessibility description as the tooltip.
    void show(QSystemTrayIcon &tray) const;

    bool operator==(const MenuBarLabel &) const = default;
};
