#pragma once

// Which mode the command line asks for. One executable is the tray app and a handful of
// command-line modes; the first rule that applies wins.

#include <QString>
#include <QStringList>

namespace Dispatch {

enum class Mode { MenubarIcon, AutosaveHook, UpdateNow, SelfTest, Snapshot, Status, Uninstall, App };

struct Choice {
    Mode mode = Mode::App;
    /// The output file of --menubar-icon and --snapshot.
    QString path;
    /// --status fetches from GitHub unless --no-fetch is given.
    bool fetch = true;

    bool operator==(const Choice &) const = default;
};

/// `arguments` holds the program's own path first. Options are whole, case-sensitive texts; an
/// option that needs a value and has none is passed over; unknown arguments are ignored.
Choice decide(const QStringList &arguments);

} // namespace Dispatch
