#include "ui/app.h"

#include "store/application.h"
#include "ui/content_view.h"
#include "ui/desktop_theme.h"
#include "ui/menu_bar_label.h"
#include "ui/plain_window.h"
#include "ui/system_desktop.h"
#include "ui/theme.h"
#include "ui/tray_popup.h"
#include "ui/window_style.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace App {

int run(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Foldwright"));
    // A tray app keeps running with no window open.
    QApplication::setQuitOnLastWindowClosed(false);
    SystemDesktop desktop;
    Desktop::install(&desktop);
    // Light or dark as the desktop says, now and whenever it changes.
    DesktopTheme appearance(WindowStyle::desktopTheme());
    WindowStyle::apply(appearance.theme());
    QObject::connect(&appearance, &DesktopTheme::changed, &app,
                     [&appearance] { WindowStyle::apply(appearance.theme()); });

    Application &application = Application::shared();
    Store &store = application.store();
    auto view = std::make_unique<ContentView>(application);
    std::unique_ptr<QSystemTrayIcon> tray;
    std::function<void()> showUp;

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // The window opens next to the icon and closes when the person clicks elsewhere; each
        // opening brings its list up to date.
        auto *popup = new TrayPopup(*view);
        view->setQuickRefreshOnShow(true);
        tray = std::make_unique<QSystemTrayIcon>();
        QSystemTrayIcon *icon = tray.get();
        auto shown = std::make_shared<std::optional<MenuBarLabel>>();
        // Light on a dark desktop, dark on a light one; outlined while the desktop does not say.
        const auto showLabel = [icon, shown, &store, &appearance] {
            const MenuBarLabel next{store.needsCount(), TrayIcon::lookFor(appearance.preference())};
            if (*shown == next) return;
            *shown = next;
            next.show(*icon);
        };
        QObject::connect(&store, &Store::changed, icon, showLabel);
        QObject::connect(&appearance, &DesktopTheme::changed, icon, showLabel);
        QObject::connect(icon, &QSystemTrayIcon::activated, popup,
                         [icon, popup](QSystemTrayIcon::ActivationReason why) {
                             if (why != QSystemTrayIcon::Trigger && why != QSystemTrayIcon::DoubleClick) return;
                             popup->toggle(icon->geometry());
                         });
        showUp = [icon, showLabel] {
            showLabel();
            icon->show();
        };
    } else {
        // Without a tray the window is an ordinary one, and closing it ends the app. It keeps
        // its place when its height changes; the desktop placed it. It opens once, now:
        // start-up's refresh fills it.
        view->setWindowTitle(QStringLiteral("Foldwright"));
        QApplication::setQuitOnLastWindowClosed(true);
        new PlainWindow(*view);
        // The person just started it: the keyboard goes to it.
        showUp = [window = view.get()] {
            window->show();
            window->activateWindow();
        };
    }
    // Shown in the desktop's colours from the first moment: once the portal has answered.
    if (!appearance.start(showUp))
        std::fprintf(stderr, "foldwright: light and dark follow the desktop's Qt theme only: the desktop's "
                             "settings portal cannot be listened to.\n");

    // Once, after the app has started: start-up work and the first refresh.
    QTimer::singleShot(0, &store, [&application] { application.refreshCycle().start(); });
    const int code = QApplication::exec();
    tray.reset();
    view.reset();
    Desktop::install(nullptr);
    return code;
}

} // namespace App
