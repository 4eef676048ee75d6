#include "ui/app.h"

#include "store/store.h"
#include "ui/content_view.h"
#include "ui/menu_bar_label.h"
#include "ui/system_desktop.h"
#include "ui/theme.h"
#include "ui/window_style.h"

#include <QApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

namespace App {
namespace {

/// Places the popup under the tray icon, kept on the icon's screen.
void placeUnder(QWidget &popup, const QRect &icon) {
    const QRect area = [&] {
        QScreen *screen = QGuiApplication::screenAt(icon.center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }();
    QPoint corner(icon.center().x() - popup.width() / 2, icon.bottom() + 4);
    if (area.isValid()) {
        // A panel at the bottom of the screen opens the popup above the icon.
        if (corner.y() + popup.height() > area.bottom()) corner.setY(icon.top() - popup.height() - 4);
        corner.setX(std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() - popup.width())));
        corner.setY(std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() - popup.height())));
    }
    popup.move(corner);
}

} // namespace

int run(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Foldwright"));
    // A tray app keeps running with no window open.
    QApplication::setQuitOnLastWindowClosed(false);
    SystemDesktop desktop;
    Desktop::install(&desktop);
    WindowStyle::apply(WindowStyle::desktopTheme());

    Store &store = Store::shared();
    auto view = std::make_unique<ContentView>(store);
    std::unique_ptr<QSystemTrayIcon> tray;

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // The window opens under the icon and closes when the person clicks elsewhere.
        view->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        view->setQuickRefreshOnShow(true);
        tray = std::make_unique<QSystemTrayIcon>();
        QSystemTrayIcon *icon = tray.get();
        ContentView *popup = view.get();
        auto label = std::make_shared<std::optional<MenuBarLabel>>();
        const auto showCount = [icon, &store, label] {
            const MenuBarLabel next{store.needsCount()};
            if (*label == next) return;
            *label = next;
            next.show(*icon, WindowStyle::desktopTheme().label());
        };
        showCount();
        QObject::connect(&store, &Store::changed, icon, showCount);
        QObject::connect(icon, &QSystemTrayIcon::activated, popup,
                         [icon, popup](QSystemTrayIcon::ActivationReason why) {
                             if (why != QSystemTrayIcon::Trigger && why != QSystemTrayIcon::DoubleClick) return;
                             if (popup->isVisible()) {
                                 popup->hide();
                                 return;
                             }
                             popup->redraw();
                             placeUnder(*popup, icon->geometry());
                             popup->show();
                             popup->activateWindow();
                         });
        tray->show();
    } else {
        // Without a tray the window is an ordinary one, and closing it ends the app. It opens
        // once, now: start-up's refresh fills it.
        view->setWindowTitle(QStringLiteral("Foldwright"));
        QApplication::setQuitOnLastWindowClosed(true);
        view->show();
    }

    // Once, after the app has started: start-up work and the first refresh.
    QTimer::singleShot(0, &store, [&store] { store.start(); });
    const int code = QApplication::exec();
    tray.reset();
    view.reset();
    Desktop::install(nullptr);
    return code;
}

} // namespace App
