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
//
// What a child may write is bounded too: once both streams together pass the call's output limit,
// the child is ended the same way and the call answers a failure that says so, with no output.

#include "tools/shell_result.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <filesystem>
#include <optional>

namespace Shell {

using Environment = QMap<QString, QString>;

/// The PATH of every child.
inline constexpr const char *basePath = "/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin";

/// The most a child may write (standard output and error together) unless its call says otherwise:
/// far above any real answer (git's listings of a large project are a few MB).
inline constexpr std::size_t defaultOutputLimit = 32u << 20;

/// The failure sentence of a child ended for writing more than `limit` bytes.
QString outputLimitText(const QString &executable, std::size_t limit);

/// The complete environment for a child: this process's own, less the variables that could point
/// git at another repository or host and `LANGUAGE` (it would win over the fixed `LC_ALL` for
/// messages, and the git and GitHub layers read English ones), plus the fixed entries, plus
/// `extra` (which wins).
Environment environment(const Environment &extra = {});

/// Starts `executable` (used exactly as given, never looked up in PATH) with `args` and answers
/// when it has ended. Never fails: a child that cannot start answers status -1 and the reason; one
/// that writes more than `outputLimit` bytes is ended and answers a non-zero status, no output and
/// `outputLimitText` as its error.
QCoro::Task<ShellResult> run(QString executable, QStringList args,
                             std::optional<std::filesystem::path> cwd = std::nullopt, Environment env = {},
                             std::optional<QString> input = std::nullopt, double timeoutSeconds = 120,
                             std::size_t outputLimit = defaultOutputLimit);

/// The blocking form of `run`, for worker threads and the hook process; never for the main
/// thread of the app (a thread check says so). `env` is the complete environment (see `environment`).
ShellResult runBlocking(const QString &executable, const QStringList &args,
                        const std::optional<std::filesystem::path> &cwd, const Environment &env,
                        const std::optional<QString> &input, double timeoutSeconds,
                        std::size_t outputLimit = defaultOutputLimit);

} // namespace Shell
