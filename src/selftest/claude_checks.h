#pragma once

// The self-test's Claude-settings checks: three simulated computers share Claude Code's
// instructions, settings, skills and project memory through a bare repository standing in for
// the settings repository on GitHub.

#include "selftest/self_test.h"

#include <QCoroTask>
#include <QStringList>

namespace SelfTest {

/// The first computer shares its settings, a second with another user name joins and keeps its
/// own notes, both sync, an edited link is taken in, and a third whose projects folder is
/// "Projects" joins. `pushTo` publishes the first computer's clone.
QCoro::Task<> claudeChecks(PushStep pushTo, Run &run);
/// The names of the Claude-settings checks, in order.
QStringList claudeCheckNames();

} // namespace SelfTest
