#pragma once

// --update-now: installs a newer release without the window, printing its progress. A running
// copy of the app is asked to quit before the new version moves in.

namespace UpdateMode {

/// Runs the mode; answers the exit code: 0, 1 when the feed could not be read, or the newer
/// release could not be prepared or put in place (the running app would not quit, the install
/// place cannot be changed), 2 when it was prepared but this program is no installed app that
/// could be replaced.
int run(int argc, char **argv);

} // namespace UpdateMode
