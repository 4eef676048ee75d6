#include "tools/git.h"

#include "platform/safe_files.h"
#include "tools/git_check_config.h"
#include "tools/git_porcelain.h"
#include "tools/git_repository.h"
#include "tools/git_sentences.h"
#include "tools/shell.h"
#include "tools/shell_quote.h"
#include "tools/tools.h"

#include <QStringDecoder>

namespace Git {
namespace {

// g++ 12 cannot take a braced list as an argument inside a coroutine; the command lines live here.
const QStringList changesArgs{"status", "--porcelain=v2", "-z", "--untracked-files=normal",
                              "--ignore-submodules=dirty"};

/// The ".git/config" of the clone in `folder`. A clone made with its git folder elsewhere
/// (`clone --separate-git-dir`) has a ".git" file that points to it; a linked worktree's git
/// folder and a submodule's (whose work tree git finds through `core.worktree`) belong to
/// another clone, so theirs do not count.
std::filesystem::path configOf(const std::filesystem::path &folder) {
    const std::filesystem::path dotGit = folder / ".git";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dotGit, ec)) return dotGit / "config";
    const std::filesystem::path gitDir = gitDirectory(folder);
    if (gitDir == dotGit || std::filesystem::exists(std::filesystem::symlink_status(gitDir / "commondir", ec)))
        return dotGit / "config";
    const RepositoryConfig config = readRepositoryConfig(gitDir);
    if (!config.worktrees.empty() || config.damaged || config.forbidden) return dotGit / "config";
    return gitDir / "config";
}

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
                             Shell::Environment env) {
    QStringList full = credentialArgs();
    full += args;
    ShellResult result =
        co_await Shell::run(QString::fromLatin1(Tools::git), full, folder, env, std::nullopt, timeoutSeconds);
    co_return result;
}

QCoro::Task<ShellResult> query(QStringList args, std::filesystem::path folder, double timeoutSeconds,
                               Shell::Environment env) {
    args.prepend(QString("--no-optional-locks"));
    ShellResult result = co_await run(args, folder, timeoutSeconds, env);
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
    if (repositoryAt(folder) != Repository::own) co_return 0;
    ShellResult result = co_await check(changesArgs, folder, 60);
    if (!result.ok()) co_return 0;
    co_return readPorcelain(result.outBytes).entries;
}

bool isOwnedByAnotherUser(const ShellResult &result) {
    return !result.ok() && result.err.contains(u"detected dubious ownership");
}

QString failureText(const ShellResult &result) {
    if (result.timedOut) return GitSentences::tookTooLong;
    if (isOwnedByAnotherUser(result)) return GitSentences::ownedByAnotherUser;
    // A live git of someone else's held the index past our wait; git refused before changing anything.
    if (result.err.contains(u"index.lock': File exists")) return GitSentences::gitBusy;
    return result.message();
}

std::filesystem::path gitDirectory(const std::filesystem::path &folder) {
    const std::filesystem::path dotGit = folder / ".git";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dotGit, ec)) return dotGit;
    // A linked worktree or a submodule: ".git" is a file "gitdir: <path>".
    const SafeFiles::SmallFile file = SafeFiles::readSmallFile(dotGit, largestGitFile);
    const std::string line = file.bytes.substr(0, file.bytes.find('\n'));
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
    // Not blocking, and no more than a configuration can be: a pipe or a device in the file's
    // place must neither stall a scan nor fill it.
    SafeFiles::SmallFile file = SafeFiles::readSmallFile(configOf(folder), largestGitFile);
    // No ".git", or a ".git" file of a linked worktree or a submodule: not a clone this reader
    // can name.
    if (file.status == SafeFiles::SmallFile::Status::missing) return config;
    if (file.status != SafeFiles::SmallFile::Status::read) {
        config.unreadable = true;
        return config;
    }
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    QString text = decode(QByteArray::fromStdString(file.bytes));
    if (!decode.hasError()) config.text = std::move(text);
    return config;
}

} // namespace Git
