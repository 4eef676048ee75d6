#pragma once

// `--uninstall`: takes out of this computer's settings what the app put there, before
// scripts/uninstall.sh removes the app's own files. Claude Code keeps working without Foldwright:
// the links into the settings clone become copies, the auto-save hook leaves its settings file,
// the login item goes, and the clone goes too when GitHub holds everything in it.

#include <QCoroTask>
#include <QString>

namespace UninstallMode {

struct Outcome {
    /// One line per thing done or left, for standard output.
    QString text;
    /// 0 when everything was taken out, 1 when something stays (the text says what and why).
    int code = 0;
};

/// The work itself, for the current home folder.
QCoro::Task<Outcome> produce();

/// The whole mode: a main loop, `produce`, its text on standard output; answers its code.
int run(int argc, char **argv);

} // namespace UninstallMode
