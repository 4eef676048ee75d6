#include "ui/app.h"

#include "platform/app_instance.h"
#include "platform/color_scheme.h"
#include "store/application.h"
#include "ui/content_view.h"
#include "ui/menu_bar_label.h"
#include "ui/system_desktop.h"
#include "ui/theme.h"
#include "ui/tray_popup.h"
#include "ui/window_style.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

namespace App {

int run(int argc, char **argv, AppInstance &instance) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Foldwright"));
    // A tray app keeps running with no window open.
    QApplication::setQuitOnLastWindowClosed(false);
    SystemDesktop desktop;
    Desktop::install(&desktop);
    WindowStyle::apply(WindowStyle::desktopTheme());

    Application &application = Application::shared();
    Store &store = application.store();
    auto view = std::make_unique<ContentView>(application);
    std::unique_ptr<QSystemTrayIcon> tray;

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // The window opens next to the icon and closes when the person clicks elsewhere; each
        // opening brings its list up to date.
        auto *popup = new TrayPopup(*view);
        view->setQuickRefreshOnShow(true);
        tray = std::make_unique<QSystemTrayIcon>();
        QSystemTrayIcon *icon = tray.get();
        auto shown = std::make_shared<std::optional<MenuBarLabel>>();
        const auto showLabel = [icon, shown](const MenuBarLabel &next) {
            if (*shown == next) return;
            *shown = next;
            next.show(*icon);
        };
        const auto look = [shown] { return shown->has_value() ? (*shown)->look : MenuBarLabel().look; };
        showLabel({store.needsCount(), look()});
        QObject::connect(&store, &Store::changed, icon, [&store, showLabel, look] {
            showLabel({store.needsCount(), look()});
        });
        // Light on a dark desktop, dark on a light one; outlined until the desktop says which.
        ColorScheme::readFromPortal(icon, [&store, showLabel](std::optional<ColorScheme::Preference> scheme) {
            showLabel({store.needsCount(), TrayIcon::lookFor(scheme)});
        });
        ColorScheme::watchPortal(icon, [&store, showLabel](ColorScheme::Preference scheme) {
            showLabel({store.needsCount(), TrayIcon::lookFor(scheme)});
        });
        QObject::connect(icon, &QSystemTrayIcon::activated, popup,
                         [icon, popup](QSystemTrayIcon::ActivationReason why) {
                             if (why != QSystemTrayIcon::Trigger && why != QSystemTrayIcon::DoubleClick) return;
                             popup->toggle(icon->geometry());
                         });
        tray->show();
        QObject::connect(&instance, &AppInstance::showRequested, popup,
                         [icon, popup] { popup->open(icon->geometry()); });
    } else {
        // Without a tray the window is an ordinary one, and closing it ends the app. It keeps
        // its place when its height changes; the desktop placed it. It opens once, now:
        // start-up's refresh fills it.
        view->setWindowTitle(QStringLiteral("Foldwright"));
        QApplication::setQuitOnLastWindowClosed(true);
        view->show();
        QObject::connect(&instance, &AppInstance::showRequested, view.get(), [window = view.get()] {
            window->showNormal();
            window->raise();
            window->activateWindow();
        });
    }
    QObject::connect(&instance, &AppInstance::quitRequested, &app, &QApplication::quit);
    instance.listen();

    // Once, after the app has started: start-up work and the first refresh.
    QTimer::singleShot(0, &store, [&application] { application.refreshCycle().start(); });
    const int code = QApplication::exec();
    tray.reset();
    view.reset();
    Desktop::install(nullptr);
    return code;
}

} // namespace App
