#include "platform/held_folder.h"

#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string freshName(const std::string &prefix) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    return prefix + id.toStdString();
}

/// The folder at `path` itself (never through a link), for locking; -1 when it is none.
int openFolder(const fs::path &path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

} // namespace

bool HeldFolder::isName(const std::string &name, const std::string &prefix) {
    if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0) return false;
    return name.find_first_not_of("0123456789ABCDEF", prefix.size()) == std::string::npos;
}

void HeldFolder::forEachEnded(const fs::path &parent, const std::string &prefix,
                              const std::function<void(const fs::path &)> &clean) {
    std::error_code ec;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec))
        if (isName(it->path().filename().string(), prefix)) candidates.push_back(it->path());
    for (const fs::path &folder : candidates) {
        const int fd = openFolder(folder);
        if (fd < 0) continue;
        struct stat info {};
        // A run holds its lock until it is done with its folder; a lock we can take belongs to a
        // run that is over. Another user's folder is not ours to judge.
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) clean(folder);
        ::close(fd);
    }
}

HeldFolder HeldFolder::make(const fs::path &parent, const std::string &prefix) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    fs::path path = parent / freshName(prefix);
    for (int attempt = 0; attempt < 8; ++attempt, path = parent / freshName(prefix)) {
        if (::mkdir(path.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return HeldFolder(path, -1);
        }
        const int fd = openFolder(path);
        if (fd < 0) return HeldFolder(path, -1);
        // Another run's clean-up may have taken the lock between the making and here, finding
        // the folder unheld; it may then remove the folder. Waiting for the lock and checking
        // that the name still leads to this folder tells the two apart.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return HeldFolder(path, fd);
        ::close(fd);
    }
    return HeldFolder(path, -1);
}

HeldFolder::HeldFolder(HeldFolder &&other) noexcept : path_(std::move(other.path_)), lock_(other.lock_) {
    other.lock_ = -1;
}

HeldFolder::~HeldFolder() {
    if (lock_ >= 0) ::close(lock_);
}

void HeldFolder::remove() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}
