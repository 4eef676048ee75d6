#include "tools/git.h"

#include "tools/shell.h"
#include "tools/tools.h"

#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Git {

QStringList credentialArgs() {
    const std::optional<QString> gh = Tools::gh();
    if (!gh) return {};
    // git hands a helper that starts with "!" to the shell. Double quotes keep a path with
    // spaces together; a path holding characters the shell still reads inside double quotes
    // goes in single quotes instead, so it can never run anything but `gh`.
    static const QString shellActive = QStringLiteral("$`\"\\");
    bool plain = true;
    for (QChar c : *gh)
        if (shellActive.contains(c)) plain = false;
    QString quotedPath;
    if (plain) {
        quotedPath = u'"' + *gh + u'"';
    } else {
        QString escaped = *gh;
        escaped.replace(u'\'', QStringLiteral("'\\''"));
        quotedPath = u'\'' + escaped + u'\'';
    }
    return {QStringLiteral("-c"), QStringLiteral("credential.helper="), QStringLiteral("-c"),
            QStringLiteral("credential.helper=!") + quotedPath + QStringLiteral(" auth git-credential")};
}

QCoro::Task<ShellResult> run(QStringList args, std::filesystem::path folder, double timeoutSeconds) {
    QStringList full = credentialArgs();
    full += args;
    ShellResult result =
        co_await Shell::run(QString::fromLatin1(Tools::git), full, folder, {}, std::nullopt, timeoutSeconds);
    co_return result;
}

QCoro::Task<ShellResult> query(QStringList args, std::filesystem::path folder, double timeoutSeconds) {
    args.prepend(QString("--no-optional-locks"));
    ShellResult result = co_await run(args, folder, timeoutSeconds);
    co_return result;
}

QCoro::Task<int> changedFiles(std::filesystem::path folder) {
    const QStringList args{QString("status"), QString("--porcelain")};
    ShellResult result = co_await query(args, folder, 60);
    co_return static_cast<int>(result.out.split(u'\n', Qt::SkipEmptyParts).size());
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
