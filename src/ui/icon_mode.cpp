#include "ui/icon_mode.h"

#include "ui/menu_bar_icon.h"

#include <QGuiApplication>

namespace IconMode {

int run(int argc, char **argv, const QString &path) {
    // Drawing and PNG writing need the application object and its fonts, never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    MenuBarIcon::preview(path);
    return 0;
}

} // namespace IconMode
