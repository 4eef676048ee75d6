#pragma once

// The self-test's auto-save and backup checks: the auto-save queue driven with made-up times, a
// loose folder's repository name, and backups of three loose folders into a bare repository
// standing in for GitHub and through publish steps that only pretend.

#include "selftest/self_test.h"

#include <QCoroTask>
#include <QStringList>

namespace SelfTest {

/// The auto-save queue waits for quiet, still saves during nonstop work, and keeps a timer per
/// project. Made-up times only: nothing waits.
QCoro::Task<> autoSaveChecks(Run &run);
QStringList autoSaveCheckNames();

/// A folder name becomes a repository name; a normal folder is backed up without its secrets and
/// build output, and one with a file over GitHub's limit or with only build files is refused and
/// left as it was. `pushTo` publishes the normal folder.
QCoro::Task<> backupChecks(PushStep pushTo, Run &run);
QStringList backupCheckNames();

} // namespace SelfTest
