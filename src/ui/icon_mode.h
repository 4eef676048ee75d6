#pragma once

#include <QString>

namespace IconMode {

/// The --menubar-icon mode: writes the icon's preview sheet to `path` and answers the exit code,
/// 1 with a line on standard error when the file cannot be written. It shows nothing on screen,
/// so it runs without a display too.
int run(int argc, char **argv, const QString &path);

} // namespace IconMode
