#include "ui/app.h"

#include "ui/system_desktop.h"

#include <QApplication>

namespace App {

int run(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Foldwright"));
    // A tray app keeps running with no window open.
    QApplication::setQuitOnLastWindowClosed(false);
    SystemDesktop desktop;
    Desktop::install(&desktop);
    const int code = QApplication::exec();
    Desktop::install(nullptr);
    return code;
}

} // namespace App
