// The build's maker of the icon theme's files (scripts/install.sh installs them): the app's icon,
// drawn by the app's own code, as PNG files of every size below the folder it is given.
//
//     foldwright-icons build/default/icons    # build/default/icons/hicolor/48x48/apps/foldwright.png, ...

#include "ui/app_icon.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Drawing needs the application object, never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (AppIcon::writeThemeFiles(argv[1])) return 0;
    std::fprintf(stderr, "foldwright-icons: could not write the icon files below %s\n", argv[1]);
    return 1;
}
