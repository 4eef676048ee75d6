#pragma once

// What the tray shows: the menu-bar icon for a count of rows that need an action. A value; the
// app makes a new one whenever the store's count changes and shows it on its tray icon.

#include "ui/menu_bar_icon.h"

#include <QIcon>

class QColor;
class QSystemTrayIcon;

struct MenuBarLabel {
    int count = 0;

    MenuBarIcon::Image image() const { return MenuBarIcon::image(count); }
    /// The icon in `tint` (the panel's foreground colour), for ordinary and doubled pixel density.
    QIcon icon(const QColor &tint) const;
    /// Puts the icon on `tray`, its accessibility description as the tooltip.
    void show(QSystemTrayIcon &tray, const QColor &tint) const;

    bool operator==(const MenuBarLabel &) const = default;
};
