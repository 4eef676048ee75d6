#include "ui/menu_bar_label.h"

#include <QColor>
#include <QPixmap>
#include <QSystemTrayIcon>

QIcon MenuBarLabel::icon(const QColor &tint) const {
    const MenuBarIcon::Image picture = image();
    QIcon result;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap = QPixmap::fromImage(picture.render(scale, tint));
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}

void MenuBarLabel::show(QSystemTrayIcon &tray, const QColor &tint) const {
    tray.setIcon(icon(tint));
    tray.setToolTip(image().accessibilityDescription);
}
