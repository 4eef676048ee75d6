#pragma once

class AppInstance;

namespace App {

/// The tray app: makes the application object and runs until the person quits, or `instance`
/// (the one running copy's lock) is asked to quit; asked to show, it opens its window.
int run(int argc, char **argv, AppInstance &instance);

} // namespace App
