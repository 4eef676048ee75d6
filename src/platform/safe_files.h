#pragma once

// File moves and removals that cannot lose what the person owns: a move never replaces what is
// already at its destination, and a removal only takes away an item that is, at that moment, a
// copy of one kept elsewhere. Nothing here follows a symbolic link; links are items of their own.
// Failures are results (false, or no answer), never exceptions.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace SafeFiles {

/// The whole plain file at `path`, opened without following a link and without waiting on a pipe;
/// none when it is no plain file or cannot be read whole.
std::optional<std::string> readPlainFile(const std::filesystem::path &path);

/// A file read by `readSmallFile`.
struct SmallFile {
    enum class Status {
        read,
        /// Nothing there (or a part of the path is no folder).
        missing,
        /// There, but this user may not read it.
        forbidden,
        /// Something other than a plain file (a pipe, a device, a folder), larger than the limit, or
        /// a read that failed.
        refused,
    };
    Status status = Status::missing;
    /// The whole file, when `read`.
    std::string bytes;
};

/// The whole plain file at `path` (a link to one is followed) when it holds at most `limit` bytes.
/// It is opened without waiting on a pipe and nothing past the limit is read, so a pipe or a
/// device in its place can neither stall nor fill the caller.
SmallFile readSmallFile(const std::filesystem::path &path, std::size_t limit);

/// Writes all of `bytes` to `fd`, going on after an interrupted write; false when it cannot.
bool writeAll(int fd, std::string_view bytes);

/// True when something (a link included, even a broken one) is at `path`.
bool exists(const std::filesystem::path &path);
/// True when `path` is a symbolic link, to anything or nothing.
bool isLink(const std::filesystem::path &path);
/// True when `path` is a folder itself, not a link to one.
bool isFolder(const std::filesystem::path &path);
/// True when `path` is a plain file itself, not a link to one.
bool isFile(const std::filesystem::path &path);

/// Renames `from` to `to` only when nothing is at `to`. Both must be on one file system.
bool move(const std::filesystem::path &from, const std::filesystem::path &to);

/// `move`, and across file systems a copy: made in `scratch` (a folder of the caller's on `to`'s
/// file system, made when missing, whose leftovers are only ever unfinished copies), it takes
/// `to`'s place whole, and `from` is then removed as far as it still holds the same. Files keep
/// their modes and links their destinations; anything else is not copied. False when `to` was
/// taken, when the copy could not be made (nothing is at `to` then), or when part of `from`
/// stays because it changed meanwhile (the copy stays at `to`).
bool moveAcross(const std::filesystem::path &from, const std::filesystem::path &to,
                const std::filesystem::path &scratch);

/// Whether two items hold the same: files byte for byte, links by their destination text,
/// folders by the same names holding the same items. No answer when something could not be
/// read or is neither a file, a folder nor a link.
std::optional<bool> sameContents(const std::filesystem::path &a, const std::filesystem::path &b);

/// Removes `copy` when it holds the same as `original`; a folder loses the items that match and
/// goes only when nothing else is left in it. True when `copy` is gone.
bool removeCopy(const std::filesystem::path &copy, const std::filesystem::path &original);

} // namespace SafeFiles
