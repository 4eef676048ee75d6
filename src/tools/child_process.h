#pragma once

// Starting a child the way every child of the app starts: in a process group of its own (so a
// time-out or a cancel reaches its descendants too), with default signal handling and an empty
// signal mask (the app ignores SIGPIPE, which children must not inherit), and its output streams
// in non-blocking pipes. Used by `Shell::run` and the sign-in runner.

#include "tools/shell.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace ChildProcess {

enum class Input {
    /// Standard input is a pipe the caller writes to (and closes).
    Pipe,
    /// Standard input is the null device.
    Null,
};

struct Spawned {
    pid_t pid = -1;
    /// The parent's ends; -1 when not made. `out` and `err` are non-blocking; `in` is blocking.
    int in = -1;
    int out = -1;
    int err = -1;
    /// errno of a failed start; 0 when the child runs.
    int error = 0;
};

/// Starts `executable` (used exactly as given) with `args` and the complete environment `env`.
Spawned spawn(const QString &executable, const QStringList &args, const std::optional<std::filesystem::path> &cwd,
              const Shell::Environment &env, Input input);

/// A descriptor that becomes readable when `pid` ends; -1 where the kernel has none.
int openPidfd(pid_t pid);

/// The exit code, or for a child ended by a signal that signal's number.
int decodeStatus(int waitStatus);

} // namespace ChildProcess
