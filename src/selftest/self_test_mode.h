#pragma once

// `--selftest`: the self-test under a main loop of its own; no window and no store.

namespace SelfTestMode {

/// Runs `SelfTest::run()` and answers the exit code: 0 when every check passed, else 1.
int run(int argc, char **argv);

} // namespace SelfTestMode
