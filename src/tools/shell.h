#pragma once

// Shell: every child process the app starts goes through `Shell::run`.
//
// A child gets a controlled environment (`Shell::environment`), its own process group, a pipe for
// standard input that is closed after the optional input text, and a time-out (in seconds, times
// `Timings::current().childTimeoutScale`, which is 1 in the app). Both output streams
// are drained while it runs, so a child that writes megabytes on both never stalls. The blocking
// work (spawn, poll, wait) happens on a dedicated thread pool; the awaiting coroutine is suspended,
// never blocked, and resumes on its own thread.
//
//     ShellResult r = co_await Shell::run("/usr/bin/git", {"--version"}, std::nullopt, {}, std::nullopt, 10);
//     if (!r.ok()) showFailure(r.message());
//
// When the time-out is due the whole process group gets SIGTERM once and, if anything of it is
// still there after a short grace, SIGKILL. Reading stops shortly after the child itself has ended,
// so a grandchild that keeps a pipe open (a credential helper) cannot hold the call.

#include "tools/shell_result.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace Shell {

using Environment = QMap<QString, QString>;

/// The PATH of every child.
inline constexpr const char *basePath = "/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin";

/// The complete environment for a child: this process's own, less the variables that could point
/// git at another repository or host, plus the fixed entries, plus `extra` (which wins).
Environment environment(const Environment &extra = {});

/// Starts `executable` (used exactly as given, never looked up in PATH) with `args` and answers
/// when it has ended. Never fails: a child that cannot start answers status -1 and the reason.
QCoro::Task<ShellResult> run(QString executable, QStringList args,
                             std::optional<std::filesystem::path> cwd = std::nullopt, Environment env = {},
                             std::optional<QString> input = std::nullopt, double timeoutSeconds = 120);

/// The blocking form of `run`, for worker threads and the hook process; never for the main
/// thread of the app. `env` is the complete environment (see `environment`).
ShellResult runBlocking(const QString &executable, const QStringList &args,
                        const std::optional<std::filesystem::path> &cwd, const Environment &env,
                        const std::optional<QString> &input, double timeoutSeconds);

} // namespace Shell
