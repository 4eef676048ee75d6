#pragma once

// The environment this process started with. The app's children get a fixed tool environment
// (an English locale, a fixed PATH); a program that stands in for the app itself, such as the
// new version started after an update, gets the person's own environment instead:
//
//     StartEnvironment::capture();                 // first thing in main
//     ...
//     Shell::runBlocking(sh, args, {}, StartEnvironment::get(), {}, 30);

#include <QMap>
#include <QString>

namespace StartEnvironment {

/// Keeps a copy of the environment as it is now. main calls it before anything changes a
/// variable; later calls change nothing.
void capture();

/// The kept environment, complete; this process's current one when nothing was kept.
QMap<QString, QString> get();

} // namespace StartEnvironment
