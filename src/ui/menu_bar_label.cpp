/*
 * Puts the label's icon on a tray, with the icon's accessibility description as the tooltip.
 */
#include "ui/menu_bar_label.h"

#include <QSystemTrayIcon>

void MenuBarLabel::show(QSystemTrayIcon &tray) const {
    tray.setIcon(icon());
    tray.setToolTip(image().accessibilityDescription);
}
