#include "ui/icon_mode.h"

#include "platform/byte_text.h"
#include "ui/menu_bar_icon.h"

#include <QGuiApplication>

#include <cstdio>

namespace IconMode {

int run(int argc, char **argv, const QString &path) {
    // Drawing and PNG writing need the application object and its fonts, never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (MenuBarIcon::preview(path)) return 0;
    std::fprintf(stderr, "foldwright: could not write the icon preview to %s\n", ByteText::toBytes(path).c_str());
    return 1;
}

} // namespace IconMode
