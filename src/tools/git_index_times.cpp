#include "tools/git_index_times.h"

#include "tools/git.h"
#include "tools/git_check_config.h"
#include "tools/tools.h"

#include <QRegularExpression>

#include <sys/stat.h>

namespace Git {
namespace {

constexpr double refreshTimeout = 60;

// git's own status refreshes the times in memory first, reading the files without any lock, then
// takes the lock only if it is free (never waiting, never failing) to write them. Nothing is
// listed that it need not look at.
const QStringList refreshArgs{"status", "--porcelain", "--untracked-files=no", "--ignore-submodules=all"};

} // namespace

Shell::Environment readAgainTrace() {
    // git's trace goes to standard error (file descriptor 2), one JSON event a line.
    return {{QStringLiteral("GIT_TRACE2_EVENT"), QStringLiteral("2")}};
}

long long filesReadAgain(const QString &err) {
    static const QRegularExpression scanned(QStringLiteral(R"re("key":"refresh/sum_scan","value":"(\d+)")re"));
    long long total = 0;
    for (QRegularExpressionMatchIterator it = scanned.globalMatch(err); it.hasNext();)
        total += it.next().captured(1).toLongLong();
    return total;
}

QCoro::Task<void> refreshIndexTimes(std::filesystem::path folder) {
    struct stat info {};
    // Someone's git works in the index right now: it is theirs, and the next check tries again.
    if (::lstat((gitDirectory(folder) / "index.lock").c_str(), &info) == 0) co_return;
    // With the check's own settings (no program of the repository's runs while files are read),
    // except that this one command may write the index.
    CheckConfig config = checkConfig(folder, Reach::localOnly);
    config.options.removeAll(QStringLiteral("--no-optional-locks"));
    config.options += refreshArgs;
    ShellResult refreshed = co_await Shell::run(QString::fromLatin1(Tools::git), config.options, folder,
                                                config.environment, std::nullopt, refreshTimeout);
    Q_UNUSED(refreshed);
}

} // namespace Git
