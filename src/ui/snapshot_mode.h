#pragma once

// --snapshot <png>: draws the window off-screen into a PNG file, from this computer's state or from
// the demo data, and ends the process.

#include <QString>
#include <QStringList>

#include <set>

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

/// Runs the mode; answers the exit code: 0 once the picture is written, else 1 after a line on
/// standard error.
int run(int argc, char **argv, const QString &path);

} // namespace SnapshotMode
