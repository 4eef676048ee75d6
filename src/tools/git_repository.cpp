#include "tools/git_repository.h"

#include "platform/byte_text.h"
#include "platform/safe_files.h"
#include "tools/git.h"
#include "tools/git_check_config.h"
#include "tools/git_sentences.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Git {
namespace {

namespace fs = std::filesystem;
using Status = SafeFiles::SmallFile::Status;

Repository verdictOf(Status status) {
    return status == Status::forbidden ? Repository::unreadable : Repository::damaged;
}

/// A folder git can enter and list, as its repository check asks of "objects" and "refs".
Repository folderUsable(const fs::path &folder) {
    if (::access(folder.c_str(), X_OK) == 0) return Repository::own;
    return errno == EACCES ? Repository::unreadable : Repository::damaged;
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

/// HEAD as git accepts it: a link into "refs/", "ref: refs/…", or a commit id.
Repository headUsable(const fs::path &head) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(head, ec))) {
        const std::string target = fs::read_symlink(head, ec).string();
        if (!ec && target.rfind("refs/", 0) == 0) return Repository::own;
    }
    const SafeFiles::SmallFile read = SafeFiles::readSmallFile(head, largestGitFile);
    if (read.status != Status::read) return verdictOf(read.status);
    const std::string &text = read.bytes;
    if (text.rfind("ref:", 0) == 0) {
        std::size_t at = 4;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        if (text.compare(at, 5, "refs/") == 0) return Repository::own;
    }
    if (text.size() >= 40 && std::all_of(text.begin(), text.begin() + 40, isHex)) return Repository::own;
    return Repository::damaged;
}

fs::path comparable(const fs::path &path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

} // namespace

Repository repositoryAt(const fs::path &folder) {
    const fs::path dotGit = folder / ".git";
    struct stat info {};
    if (::stat(dotGit.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Repository::none;
        return errno == EACCES ? Repository::unreadable : Repository::damaged;
    }
    fs::path gitDir = dotGit;
    if (S_ISREG(info.st_mode)) {
        // A linked worktree or a submodule: ".git" is a file "gitdir: <path>".
        const SafeFiles::SmallFile file = SafeFiles::readSmallFile(dotGit, largestGitFile);
        if (file.status != Status::read) return verdictOf(file.status);
        gitDir = gitDirectory(folder);
        if (gitDir == dotGit) return Repository::damaged; // no "gitdir:" line
    } else if (!S_ISDIR(info.st_mode)) {
        return Repository::damaged;
    }

    // What git asks of a folder before it takes it for a repository; without it git would go on
    // looking in the folders above.
    const std::optional<fs::path> shared = commonDirectory(gitDir);
    if (!shared) return Repository::damaged;
    for (const char *part : {"objects", "refs"})
        if (const Repository usable = folderUsable(*shared / part); usable != Repository::own) return usable;
    if (const Repository usable = headUsable(gitDir / "HEAD"); usable != Repository::own) return usable;

    const RepositoryConfig config = readRepositoryConfig(gitDir);
    if (config.damaged) return Repository::damaged;
    if (config.forbidden) return Repository::unreadable;
    const fs::path top = comparable(folder);
    for (const std::string &worktree : config.worktrees) {
        const fs::path set(worktree);
        if (comparable(set.is_absolute() ? set : gitDir / set) != top) return Repository::elsewhere;
    }
    return Repository::own;
}

std::optional<QString> refusalFor(Repository repository) {
    switch (repository) {
    case Repository::own: return std::nullopt;
    case Repository::none: return GitSentences::noRepositoryOfItsOwn;
    case Repository::unreadable: return GitSentences::unreadableGitData;
    case Repository::damaged: return GitSentences::damagedGitData;
    case Repository::elsewhere: return GitSentences::gitDataLeadsElsewhere;
    }
    return GitSentences::damagedGitData;
}

Shell::Environment ceiling(const fs::path &folder) {
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    const std::string above = (ec ? fs::absolute(folder, ec) : real).parent_path().string();
    Shell::Environment env;
    if (!above.empty() && above.find(':') == std::string::npos)
        env.insert(QStringLiteral("GIT_CEILING_DIRECTORIES"), ByteText::fromBytes(above));
    return env;
}

} // namespace Git
