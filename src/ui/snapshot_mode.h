#pragma once

// --snapshot <png>: draws the window off-screen into a PNG file, from this computer's state or from
// the demo data, and ends the process.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <set>

class Application;

namespace SnapshotMode {

/// What the modifiers among the arguments ask for.
struct Options {
    bool demo = false;
    bool signedOut = false;
    bool choose = false;
    bool expanded = false;
    bool tall = false;
    bool dark = false;
    /// The group named after the first --open-group, when a name follows it.
    QString openGroup;
};

Options options(const QStringList &arguments);

/// Fills `app`'s store as `options` ask, draws the window off-screen in the appearance they ask
/// for and writes the picture to `path`; false, with a line on standard error, when no picture
/// could be made or written. Its waits are `Timings::snapshotSettle` and `snapshotLayout`.
QCoro::Task<bool> snapshot(Application &app, Options options, QString path);

/// Runs the mode; answers the exit code: 0 once the picture is written, else 1 after a line on
/// standard error.
int run(int argc, char **argv, const QString &path);

} // namespace SnapshotMode
