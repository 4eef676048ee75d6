#pragma once

// The next status check after a sync that ended half-way through its rebase (git_sync_mark.h)
// puts the branch back as it was before the sync, with `rebase --abort`, but only while the
// rebase is exactly as the sync's git left it:
//   - it is the marked one: it starts from the marked commit, and every reflog entry since it
//     began carries the mark's token (a rebase the person began, or went on with, does not;
//     one cut before its first entry is told by its folder, made right after the mark);
//   - nothing was staged since: git's index is no newer than the rebase's own last step, or,
//     when a checkout of it was cut before it moved HEAD, holds exactly the tree it went to;
//   - no tracked file was changed since: a file newer than that step holds only what git
//     already keeps (what the rebase itself wrote), so the abort loses nothing.
// Otherwise the rebase is the person's to finish and the mark goes; the row then asks for them.

#include <QCoroTask>

#include <chrono>
#include <filesystem>

namespace Git {

/// Undoes a half-done rebase that an interrupted sync left in `folder`, as described above; a
/// mark with no rebase of its own is removed. A lock its killed git left is cleared first when
/// it is older than `since`, the start of the check.
QCoro::Task<> recoverInterruptedSync(std::filesystem::path folder, std::chrono::system_clock::time_point since);

} // namespace Git
