#include "platform/safe_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace SafeFiles {
namespace {

fs::file_type typeOf(const fs::path &path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type();
}

std::optional<std::set<fs::path>> names(const fs::path &folder) {
    std::error_code ec;
    std::set<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        found.insert(it->path().filename());
    if (ec) return std::nullopt;
    return found;
}

} // namespace

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool exists(const fs::path &path) {
    const auto type = typeOf(path);
    return type != fs::file_type::not_found && type != fs::file_type::none;
}

bool isLink(const fs::path &path) { return typeOf(path) == fs::file_type::symlink; }

bool isFolder(const fs::path &path) { return typeOf(path) == fs::file_type::directory; }

bool isFile(const fs::path &path) { return typeOf(path) == fs::file_type::regular; }

bool move(const fs::path &from, const fs::path &to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL || SafeFiles::exists(to)) return false;
    // A file system without no-replace renames (NFS among them): a hard link fails when the
    // name is taken; a folder rename can at most replace an empty folder.
    if (isFolder(from)) return ::rename(from.c_str(), to.c_str()) == 0;
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return false;
    return ::unlink(from.c_str()) == 0;
}

std::optional<bool> sameContents(const fs::path &a, const fs::path &b) {
    const auto typeA = typeOf(a);
    const auto typeB = typeOf(b);
    if (typeA == fs::file_type::none || typeB == fs::file_type::none) return std::nullopt;
    if (typeA != typeB || typeA == fs::file_type::not_found) return false;
    switch (typeA) {
    case fs::file_type::symlink: {
        std::error_code ecA, ecB;
        const auto targetA = fs::read_symlink(a, ecA);
        const auto targetB = fs::read_symlink(b, ecB);
        if (ecA || ecB) return std::nullopt;
        return targetA == targetB;
    }
    case fs::file_type::regular: {
        const auto textA = readPlainFile(a);
        const auto textB = readPlainFile(b);
        if (!textA || !textB) return std::nullopt;
        return *textA == *textB;
    }
    case fs::file_type::directory: {
        const auto namesA = names(a);
        const auto namesB = names(b);
        if (!namesA || !namesB) return std::nullopt;
        if (*namesA != *namesB) return false;
        bool known = true;
        for (const auto &name : *namesA) {
            const auto same = sameContents(a / name, b / name);
            if (!same) known = false;
            if (same == false) return false;
        }
        if (!known) return std::nullopt;
        return true;
    }
    default: return std::nullopt;
    }
}

bool removeCopy(const fs::path &copy, const fs::path &original) {
    if (!isFolder(copy)) {
        if (sameContents(copy, original) != true) return false;
        return ::unlink(copy.c_str()) == 0;
    }
    if (!isFolder(original)) return false;
    const auto inside = names(copy);
    if (!inside) return false;
    bool allGone = true;
    for (const auto &name : *inside)
        if (!removeCopy(copy / name, original / name)) allGone = false;
    return allGone && ::rmdir(copy.c_str()) == 0;
}

std::optional<std::string> readPlainFile(const fs::path &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        text.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                text.reset();
                break;
            }
            text->append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return text;
}

SmallFile readSmallFile(const fs::path &path, std::size_t limit) {
    SmallFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            file.status = SmallFile::Status::missing;
        else if (errno == EACCES || errno == EPERM)
            file.status = SmallFile::Status::forbidden;
        else
            file.status = SmallFile::Status::refused;
        return file;
    }
    file.status = SmallFile::Status::refused;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= limit) {
        std::string bytes;
        char buffer[65536];
        bool whole = true;
        for (;;) {
            // One byte past the limit is enough to tell a file that grew.
            const std::size_t room = limit + 1 - bytes.size();
            const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
            if (n == 0) break;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > limit) {
                whole = false;
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        if (whole) {
            file.status = SmallFile::Status::read;
            file.bytes = std::move(bytes);
        }
    }
    ::close(fd);
    return file;
}

} // namespace SafeFiles
