#include "ui/app.h"

#include "platform/app_instance.h"
#include "platform/defaults.h"
#include "platform/display_session.h"
#include "store/application.h"
#include "ui/app_icon.h"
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
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace App {
namespace {

/// Holds back Qt's messages while the application object is made. When Qt cannot reach a display
/// it ends the program (a fatal message, then an abort with advice about reinstalling); then only
/// our sentence is printed, and the exit code is 1. Otherwise the held messages go out as usual.
class StartMessages {
public:
    explicit StartMessages(DisplaySession::Environment environment) {
        environment_() = std::move(environment);
        held_().clear();
        previous_ = qInstallMessageHandler(&hold);
    }
    ~StartMessages() {
        qInstallMessageHandler(previous_);
        for (const Held &m : held_()) {
            const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
            qt_message_output(m.type, context, m.text);
        }
        held_().clear();
    }
    StartMessages(const StartMessages &) = delete;
    StartMessages &operator=(const StartMessages &) = delete;

private:
    struct Held {
        QtMsgType type;
        std::string file, function, category;
        int line;
        QString text;
    };
    static std::vector<Held> &held_() {
        static std::vector<Held> messages;
        return messages;
    }
    static DisplaySession::Environment &environment_() {
        static DisplaySession::Environment environment;
        return environment;
    }
    static void hold(QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", DisplaySession::unreachable(environment_()).toUtf8().constData());
            std::_Exit(1);
        }
        const auto copy = [](const char *s) { return std::string(s ? s : ""); };
        held_().push_back(
            {type, copy(context.file), copy(context.function), copy(context.category), context.line, text});
    }

    QtMessageHandler previous_ = nullptr;
};

} // namespace

int run(int argc, char **argv, AppInstance &instance) {
    const DisplaySession::Environment environment = DisplaySession::current();
    const DisplaySession::Start start = DisplaySession::plan(environment);
    if (start.refusal) {
        std::fprintf(stderr, "%s\n", start.refusal->toUtf8().constData());
        return 1;
    }
    if (start.platform) qputenv("QT_QPA_PLATFORM", *start.platform);
    std::optional<StartMessages> held(std::in_place, environment);
    QApplication app(argc, argv);
    held.reset();
    QApplication::setApplicationName(QStringLiteral("Foldwright"));
    // The window carries the app's icon, and the desktop ties it to the launcher.
    QApplication::setWindowIcon(AppIcon::icon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppIcon::themeName));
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
    const Store &store = application.store();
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
        QObject::connect(&instance, &AppInstance::showRequested, popup,
                         [icon, popup] { popup->open(icon->geometry()); });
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
        QObject::connect(&instance, &AppInstance::showRequested, view.get(), [window = view.get()] {
            window->showNormal();
            window->raise();
            window->activateWindow();
        });
    }
    QObject::connect(&instance, &AppInstance::quitRequested, &app, &QApplication::quit);
    instance.listen();
    // Shown in the desktop's colours from the first moment: once the portal has answered.
    if (!appearance.start(showUp))
        std::fprintf(stderr, "foldwright: light and dark follow the desktop's Qt theme only: the desktop's "
                             "settings portal cannot be listened to.\n");

    // Once, after the app has started: start-up work and the first refresh.
    QTimer::singleShot(0, &store, [&application] { application.startUp().start(); });
    const int code = QApplication::exec();
    tray.reset();
    view.reset();
    // A switch flipped just before quitting is in the settings file at the next start.
    Defaults::finishWrites();
    Desktop::install(nullptr);
    return code;
}

} // namespace App
