#include "ui/app.h"

#include <QApplication>

namespace App {

int run(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Foldwright"));
    // A tray app keeps running with no window open.
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}

} // namespace App
