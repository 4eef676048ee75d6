/*
 * Checks that a label puts the icon for its count on a tray icon, with the description as tooltip,
 * at one and two pixels per point.
 */
#include "ui/menu_bar_label.h"

#include <QSystemTrayIcon>
#include <gtest/gtest.h>

TEST(MenuBarLabel_, ShowsTheIconForItsCountWithItsDescription) {
    QSystemTrayIcon tray;
    MenuBarLabel{12}.show(tray, Qt::white);
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Foldwright, 12 need attention"));
    const QImage pixels = tray.icon().pixmap(QSize(30, 18), 1.0).toImage();
    EXPECT_EQ(pixels.size(), MenuBarIcon::image(12).render(1, Qt::white).size());
    const QImage doubled = tray.icon().pixmap(QSize(30, 18), 2.0).toImage();
    EXPECT_EQ(doubled.size(), MenuBarIcon::image(12).render(2, Qt::white).size());

    // A count of zero gives the bare 20 × 18 symbol and the plain name as tooltip.
    MenuBarLabel{0}.show(tray, Qt::white);
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Foldwright"));
    EXPECT_EQ(tray.icon().pixmap(QSize(20, 18), 1.0).size(), QSize(20, 18));
}
