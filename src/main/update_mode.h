#pragma once

// --update-now: installs a newer release without the window, printing its progress.

namespace UpdateMode {

/// Runs the mode; answers the exit code: 0, 1 when the feed could not be read or the newer release
/// could not be prepared, 2 when it was prepared but this program is no installed app that could
/// be replaced.
int run(int argc, char **argv);

} // namespace UpdateMode
