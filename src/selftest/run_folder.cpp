#include "selftest/run_folder.h"

#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace SelfTest {
namespace {

const std::string prefix = "foldwright-selftest-";

std::string freshName() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    return prefix + id.toStdString();
}

/// The folder at `path` itself (never through a link), for locking; -1 when it is none.
int openFolder(const fs::path &path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

} // namespace

bool isRunFolderName(const std::string &name) {
    if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0) return false;
    return name.find_first_not_of("0123456789ABCDEF", prefix.size()) == std::string::npos;
}

void removeEndedRuns(const fs::path &parent) {
    std::error_code ec;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec))
        if (isRunFolderName(it->path().filename().string())) candidates.push_back(it->path());
    for (const fs::path &folder : candidates) {
        const int fd = openFolder(folder);
        if (fd < 0) continue;
        struct stat info {};
        // A run holds its lock until it has removed its folder; a lock we can take belongs to a run
        // that is over. Another user's folder is not ours to judge.
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
        ::close(fd);
    }
}

RunFolder RunFolder::make(const fs::path &parent) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    removeEndedRuns(parent);
    fs::path path = parent / freshName();
    for (int attempt = 0; attempt < 8; ++attempt, path = parent / freshName()) {
        if (::mkdir(path.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return RunFolder(path, -1);
        }
        const int fd = openFolder(path);
        if (fd < 0) return RunFolder(path, -1);
        // Another run's clean-up may have taken the lock between the making and here, finding
        // the folder unheld; it then removes the folder. Waiting for the lock and checking that
        // the name still leads to this folder tells the two apart.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return RunFolder(path, fd);
        ::close(fd);
    }
    return RunFolder(path, -1);
}

RunFolder::RunFolder(RunFolder &&other) noexcept : path_(std::move(other.path_)), lock_(other.lock_) {
    other.lock_ = -1;
}

RunFolder::~RunFolder() {
    if (lock_ >= 0) ::close(lock_);
}

void RunFolder::remove() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

} // namespace SelfTest
