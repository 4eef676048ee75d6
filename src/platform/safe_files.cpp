/*
 * Carries out moves, copies, comparisons and removals with POSIX calls and error-code forms of
 * std::filesystem, so failures come back as false or as no answer. The type checks rest on typeOf,
 * which does not follow links. `names` lists folders for copyItem, sameContents and removeCopy.
 * moveAcross tries `move` first; across file systems it copies into a private folder under
 * `scratch`, moves that copy into place, and hands `from` to removeCopy. removeCopy deletes only
 * what sameContents finds equal, reading files through readPlainFile.
 */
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

// symlink_status reports not_found for a missing path, and none with `ec` set when the type cannot
// be learned.
fs::file_type typeOf(const fs::path &path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type();
}

// Only the last part of each entry's path is kept, sorted by the set; an error at any point drops
// the whole list so a partial listing never counts.
std::optional<std::set<fs::path>> names(const fs::path &folder) {
    std::error_code ec;
    std::set<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        found.insert(it->path().filename());
    if (ec) return std::nullopt;
    return found;
}

/// Copies the item at `from` to `to`, where nothing is yet: plain files with their bytes and
/// mode, folders with everything in them, links as links. False at the first thing that cannot
/// be copied; what was made so far stays for the caller to remove.
bool copyItem(const fs::path &from, const fs::path &to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) return false;
    // Keeps the permission, setuid, setgid and sticky bits.
    const mode_t mode = info.st_mode & 07777;
    if (S_ISLNK(info.st_mode)) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(from, ec);
        if (ec) return false;
        fs::create_symlink(target, to, ec);
        return !ec;
    }
    if (S_ISDIR(info.st_mode)) {
        // Made 0700 so it can be filled even when the original's mode forbids writing (say 0555);
        // the real mode is set only after the contents are in.
        if (::mkdir(to.c_str(), 0700) != 0) return false;
        const auto inside = names(from);
        if (!inside) return false;
        for (const auto &name : *inside)
            if (!copyItem(from / name, to / name)) return false;
        return ::chmod(to.c_str(), mode) == 0;
    }
    if (!S_ISREG(info.st_mode)) return false;
    // O_NOFOLLOW and O_NONBLOCK hold even if the item changed into a link or a pipe after the
    // lstat.
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    // O_EXCL refuses an existing `to`; the file stays 0600 until its bytes are complete.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // When `out` failed the loop never runs and the copy reports false.
    bool copied = out >= 0;
    char buffer[65536];
    while (copied) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        copied = writeAll(out, std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    // On disk before the original goes.
    copied = copied && ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
    // A late write error can surface only at close.
    if (out >= 0 && ::close(out) != 0) copied = false;
    ::close(in);
    return copied;
}

} // namespace

// `write` may take fewer bytes than asked, so the loop resumes at `done`: 100000 bytes might go as
// 65536, then 34464; a zero-byte write counts as failure rather than spinning.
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
    // `none` means the type could not be learned, so nothing is claimed to be there.
    return type != fs::file_type::not_found && type != fs::file_type::none;
}

bool isLink(const fs::path &path) { return typeOf(path) == fs::file_type::symlink; }

bool isFolder(const fs::path &path) { return typeOf(path) == fs::file_type::directory; }

bool isFile(const fs::path &path) { return typeOf(path) == fs::file_type::regular; }

bool move(const fs::path &from, const fs::path &to) {
    // RENAME_NOREPLACE makes the emptiness check and the rename one step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only EINVAL (the flag unsupported) falls back; EEXIST and every other error stop here.
    if (errno != EINVAL || SafeFiles::exists(to)) return false;
    // A file system without no-replace renames (NFS among them): a hard link fails when the
    // name is taken; a folder rename can at most replace an empty folder.
    if (isFolder(from)) return ::rename(from.c_str(), to.c_str()) == 0;
    // `linkat` makes `to` only while the name is free; until `unlink`, both names share one file.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return false;
    return ::unlink(from.c_str()) == 0;
}

bool moveAcross(const fs::path &from, const fs::path &to, const fs::path &scratch) {
    if (move(from, to)) return true;
    // A cross-device renameat2 sets EXDEV and `move` returns at its first check, so errno still
    // holds it here.
    if (errno != EXDEV || SafeFiles::exists(to) || !SafeFiles::exists(from)) return false;
    std::error_code ec;
    fs::create_directories(scratch, ec);
    if (!isFolder(scratch)) return false;
    // mkdtemp fills in the X's in place and makes a fresh 0700 folder, so "item" inside it is
    // free.
    std::string temp = (scratch / "copy-XXXXXX").string();
    if (!::mkdtemp(temp.data())) return false;
    const fs::path copy = fs::path(temp) / "item";
    // The copy is on `to`'s file system, so this move is a plain rename.
    const bool placed = copyItem(from, copy) && move(copy, to);
    fs::remove_all(temp, ec); // nothing but the unfinished copy
    // `from` is treated as the copy of what now stands at `to`, so only matching parts of it go.
    return placed && removeCopy(from, to);
}

std::optional<bool> sameContents(const fs::path &a, const fs::path &b) {
    const auto typeA = typeOf(a);
    const auto typeB = typeOf(b);
    if (typeA == fs::file_type::none || typeB == fs::file_type::none) return std::nullopt;
    // Both missing also compares as different.
    if (typeA != typeB || typeA == fs::file_type::not_found) return false;
    switch (typeA) {
    case fs::file_type::symlink: {
        std::error_code ecA, ecB;
        const auto targetA = fs::read_symlink(a, ecA);
        const auto targetB = fs::read_symlink(b, ecB);
        if (ecA || ecB) return std::nullopt;
        // Link text is compared, not what it leads to.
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
        // Differing names decide without reading any contents.
        if (*namesA != *namesB) return false;
        bool known = true;
        for (const auto &name : *namesA) {
            // A definite difference beats an unknown: with names {a, b}, an unreadable `a` and a
            // differing `b` give false, a matching `b` gives no answer.
            const auto same = sameContents(a / name, b / name);
            if (!same) known = false;
            if (same == false) return false;
        }
        if (!known) return std::nullopt;
        return true;
    }
    // Pipes, sockets and devices.
    default: return std::nullopt;
    }
}

bool removeCopy(const fs::path &copy, const fs::path &original) {
    if (!isFolder(copy)) {
        // Only a certain match counts; a link is unlinked itself.
        if (sameContents(copy, original) != true) return false;
        return ::unlink(copy.c_str()) == 0;
    }
    // A folder is a copy only of a folder.
    if (!isFolder(original)) return false;
    const auto inside = names(copy);
    if (!inside) return false;
    bool allGone = true;
    // Every item is tried: with `x` matching and `y` changed, `x` goes, `y` stays and the folder
    // stays.
    for (const auto &name : *inside)
        if (!removeCopy(copy / name, original / name)) allGone = false;
    return allGone && ::rmdir(copy.c_str()) == 0;
}

std::optional<std::string> readPlainFile(const fs::path &path) {
    // fstat on the open descriptor checks the very object that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // An empty file gives "" rather than none.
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
    // No O_NOFOLLOW, so links are followed; O_NOCTTY keeps a terminal from becoming the
    // controlling one.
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
    // A size already past the limit is refused before any read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= limit) {
        std::string bytes;
        char buffer[65536];
        bool whole = true;
        for (;;) {
            // One byte past the limit is enough to tell a file that grew.
            const std::size_t room = limit + 1 - bytes.size();
            // With limit 10 and nothing read, up to 11 bytes are asked for; 11 arriving marks the
            // file as grown.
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
