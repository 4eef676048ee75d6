#pragma once

namespace App {

/// The tray app: makes the application object and runs until the person quits.
int run(int argc, char **argv);

} // namespace App
