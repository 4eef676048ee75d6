#include "tools/git.h"

#include "tools/git_check_config.h"
#include "tools/git_porcelain.h"
#include "tools/shell.h"
#include "tools/shell_quote.h"
#include "tools/tools.h"

#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Git {
namespace {

// g++ 12 cannot take a braced list as an argument inside a coroutine; the command lines live here.
const QStringList changesArgs{"status", "--porcelain=v2", "-z", "--untracked-files=normal",
                              "--ignore-submodules=dirty"};

} // namespace

QStringList credentialArgs() {
    const std::optional<QString> gh = Tools::gh();
    if (!gh) return {};
    // git hands a helper that starts with "!" to the shell: the quoted path stays one word and
    // nothing in it is expanded, so the helper can never run anything but `gh`.
    return {QStringLiteral("-c"), QStringLiteral("credential.helper="), QStringLiteral("-c"),
            QStringLiteral("credential.helper=!") + ShellQuote::doubleQuoted(*gh) +
                QStringLiteral(" auth git-credential")};
}

QCoro::Task<ShellResult> run(QStringList args, std::filesystem::path folder, double timeoutSeconds,
                             Shell::Environment extra) {
    QStringList full = credentialArgs();
    full += args;
    ShellResult result =
        co_await Shell::run(QString::fromLatin1(Tools::git), full, folder, extra, std::nullopt, timeoutSeconds);
    co_return result;
}

QCoro::Task<ShellResult> query(QStringList args, std::filesystem::path folder, double timeoutSeconds) {
    args.prepend(QString("--no-optional-locks"));
    ShellResult result = co_await run(args, folder, timeoutSeconds);
    co_return result;
}

QCoro::Task<ShellResult> check(QStringList args, std::filesystem::path folder, double timeoutSeconds, Reach reach,
                               Shell::Environment extra, std::optional<QString> input) {
    CheckConfig config = checkConfig(folder, reach);
    config.environment.insert(extra);
    // Emptying the helper list comes first: `gh`, when there is one, is then the only helper.
    QStringList full{QString("-c"), QString("credential.helper=")};
    full += credentialArgs();
    full += config.options;
    full += args;
    ShellResult result =
        co_await Shell::run(QString::fromLatin1(Tools::git), full, folder, config.environment, input, timeoutSeconds);
    co_return result;
}

QCoro::Task<int> changedFiles(std::filesystem::path folder) {
    if (!hasOwnRepository(folder)) co_return 0;
    ShellResult result = co_await check(changesArgs, folder, 60);
    if (!result.ok()) co_return 0;
    co_return readPorcelain(result.outBytes).entries;
}

std::filesystem::path gitDirectory(const std::filesystem::path &folder) {
    const std::filesystem::path dotGit = folder / ".git";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dotGit, ec)) return dotGit;
    // A linked worktree or a submodule: ".git" is a file "gitdir: <path>".
    std::ifstream file(dotGit);
    std::string line;
    std::getline(file, line);
    constexpr std::string_view prefix = "gitdir:";
    if (line.rfind(prefix, 0) != 0) return dotGit;
    std::string target = line.substr(prefix.size());
    const auto first = target.find_first_not_of(" \t");
    const auto last = target.find_last_not_of(" \t\r");
    if (first == std::string::npos) return dotGit;
    target = target.substr(first, last - first + 1);
    std::filesystem::path resolved(target);
    return resolved.is_absolute() ? resolved : folder / resolved;
}

bool hasOwnRepository(const std::filesystem::path &folder) {
    std::error_code ec;
    const auto dotGit = std::filesystem::status(folder / ".git", ec);
    return std::filesystem::is_directory(dotGit) || std::filesystem::is_regular_file(dotGit);
}

bool hasHalfDoneMarker(const std::filesystem::path &folder) {
    const std::filesystem::path gitDir = gitDirectory(folder);
    // `am` stops in rebase-apply too.
    for (const char *marker : {"MERGE_HEAD", "rebase-merge", "rebase-apply", "CHERRY_PICK_HEAD", "REVERT_HEAD"}) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(gitDir / marker, ec))) return true;
    }
    return false;
}

ConfigFile readConfig(const std::filesystem::path &folder) {
    ConfigFile config;
    // Not blocking: a pipe in the file's place must not stall a scan.
    const int fd = ::open((folder / ".git" / "config").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // No ".git", or a ".git" file (a linked worktree): not a clone this reader can name.
        config.unreadable = errno != ENOENT && errno != ENOTDIR;
        return config;
    }
    QByteArray bytes;
    struct stat info {};
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    while (whole) {
        char buffer[16384];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) whole = false;
        if (n <= 0) break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    if (!whole) {
        config.unreadable = true;
        return config;
    }
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    QString text = decode(bytes);
    if (!decode.hasError()) config.text = std::move(text);
    return config;
}

} // namespace Git
