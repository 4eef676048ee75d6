#include "tools/git_sync_mark.h"

#include "tools/git.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Git {
namespace {

namespace fs = std::filesystem;

constexpr const char *markName = "foldwright-sync-rebase";
/// A mark holds two short lines; anything longer is not one of ours.
constexpr std::size_t markLimit = 4096;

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

std::string trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

/// The mark's text, read from `fd` without waiting on anything; none when it is no plain file
/// or longer than a mark can be.
std::optional<std::string> readMark(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > markLimit)
        return std::nullopt;
    std::string text(markLimit + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > markLimit) return std::nullopt;
    text.resize(done);
    return text;
}

} // namespace

QString syncReflogAction(const std::string &token) {
    return QStringLiteral("foldwright sync ") + QString::fromStdString(token);
}

SyncRebaseMark::SyncRebaseMark(const fs::path &folder, const std::string &head, const std::string &token)
    : file_(gitDirectory(folder) / markName) {
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd_ < 0) return;
    // Held while the sync runs: a check in another copy of the app leaves this rebase alone.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    const std::string text = head + "\n" + token + "\n";
    if (::ftruncate(fd_, 0) != 0 || ::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        release();
}

SyncRebaseMark::~SyncRebaseMark() { release(); }

std::string SyncRebaseMark::newToken() {
    const quint64 random = QRandomGenerator::system()->generate64();
    return QString::number(random, 16).rightJustified(16, u'0').toStdString();
}

void SyncRebaseMark::release() {
    if (fd_ < 0) return;
    ::unlink(file_.c_str());
    ::close(fd_);
    fd_ = -1;
}

void SyncRebaseMark::leave() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

std::optional<SyncMark> endedSyncMark(const fs::path &gitDir) {
    const fs::path mark = gitDir / markName;
    // Not blocking: something other than a file in its place must not stall a status check.
    const Descriptor fd(::open(mark.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        // A link in its place is no mark of ours, and no rebase's either.
        if (errno == ELOOP) return SyncMark{};
        return std::nullopt;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt; // its sync is still running
    const std::optional<std::string> text = readMark(fd.get());
    if (!text) return SyncMark{};
    SyncMark read;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0) read.written = info.st_mtim;
    const std::size_t firstEnd = text->find('\n');
    read.head = trimmed(text->substr(0, firstEnd));
    if (firstEnd != std::string::npos) {
        const std::size_t secondEnd = text->find('\n', firstEnd + 1);
        read.token = trimmed(text->substr(firstEnd + 1, secondEnd - firstEnd - 1));
    }
    return read;
}

void dropSyncMark(const fs::path &gitDir) { ::unlink((gitDir / markName).c_str()); }

} // namespace Git
