#pragma once

// The self-test's git checks: one project played through its life between two computers and a
// bare repository standing in for GitHub, through the real git layer.

#include "selftest/self_test_run.h"

#include <QCoroTask>
#include <QStringList>

namespace SelfTest {

/// Saving, downloading, pulling, syncing, the refusal of a same-line clash and of a file over
/// GitHub's limit, and the download of a parent project around a nested one.
QCoro::Task<> gitChecks(Run &run);
/// The names of the 21 git checks, in order.
QStringList gitCheckNames();

} // namespace SelfTest
