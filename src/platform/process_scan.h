#pragma once

// What this user's processes hold and where they work, read from /proc: enough to tell a lock
// file that a live program still owns from one that a killed program left behind. Processes of
// other users cannot be looked into and are not counted. Blocking, for a worker thread.
//
//     const std::optional<ProcessScan::FileId> lock = ProcessScan::idOf(gitDir / "index.lock");
//     if (lock && !ProcessScan::anyHasOpen(*lock)) ...

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace ProcessScan {

/// An item on disk by its identity, whatever name it goes by.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileId &) const = default;
};

/// The identity of the item at `path` itself (a link is not followed); none when nothing is there.
std::optional<FileId> idOf(const std::filesystem::path &path);

/// True when a process of this user has `file` open.
bool anyHasOpen(FileId file);

/// True when a process of this user whose command name is `program` works in `folder` (its
/// current folder) and began no later than `startedBy`.
bool anyWorksIn(std::string_view program, FileId folder, std::chrono::system_clock::time_point startedBy);

} // namespace ProcessScan
