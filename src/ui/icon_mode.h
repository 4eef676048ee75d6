#pragma once

#include <QString>

namespace IconMode {

/// The --menubar-icon mode: writes the icon's preview sheet to `path` and answers the exit code.
/// It shows nothing on screen, so it runs without a display too.
int run(int argc, char **argv, const QString &path);

} // namespace IconMode
