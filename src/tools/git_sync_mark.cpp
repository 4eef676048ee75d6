#include "tools/git_sync_mark.h"

#include "platform/safe_files.h"
#include "tools/git.h"
#include "tools/git_repository.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Git {
namespace {

namespace fs = std::filesystem;

constexpr const char *markName = "foldwright-sync-rebase";
constexpr double abortTimeout = 300;

const QStringList abortArgs{"rebase", "--abort"};

/// Without waiting on a pipe or reading past what such a file can hold.
std::string firstLine(const fs::path &file) {
    const SafeFiles::SmallFile read = SafeFiles::readSmallFile(file, largestGitFile);
    std::string line = read.bytes.substr(0, read.bytes.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

/// The folder of a rebase that stopped half-way, if there is one.
std::optional<fs::path> rebaseFolder(const fs::path &gitDir) {
    for (const char *name : {"rebase-merge", "rebase-apply"}) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(gitDir / name, ec))) return gitDir / name;
    }
    return std::nullopt;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

SyncRebaseMark::SyncRebaseMark(const fs::path &folder, const std::string &head)
    : file_(gitDirectory(folder) / markName) {
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) return;
    // Held while the sync runs: a check in another copy of the app leaves this rebase alone.
    ::flock(fd_, LOCK_EX);
    const std::string text = head + "\n";
    if (::ftruncate(fd_, 0) != 0 || ::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        release();
}

SyncRebaseMark::~SyncRebaseMark() { release(); }

void SyncRebaseMark::release() {
    if (fd_ < 0) return;
    ::unlink(file_.c_str());
    ::close(fd_);
    fd_ = -1;
}

QCoro::Task<> recoverInterruptedSync(fs::path folder) {
    const fs::path gitDir = gitDirectory(folder);
    const fs::path mark = gitDir / markName;
    const Descriptor fd(::open(mark.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) co_return;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) co_return; // no mark of ours
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) co_return;               // its sync is still running

    const std::string head = firstLine(mark);
    const std::optional<fs::path> rebase = rebaseFolder(gitDir);
    // Without a rebase the sync ended before or after it; a rebase from another commit was
    // begun by someone else after that.
    if (!rebase || head.empty() || firstLine(*rebase / "orig-head") != head) {
        ::unlink(mark.c_str());
        co_return;
    }
    const ShellResult aborted = co_await check(abortArgs, folder, abortTimeout);
    // A rebase that cannot be aborted stays for the person, and the next check tries again.
    if (aborted.ok()) ::unlink(mark.c_str());
}

} // namespace Git
