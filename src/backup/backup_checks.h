#pragma once

// The checks a backup makes before it changes anything: that the folder's history is its own,
// and that no other repository lies inside it. Git would take a repository inside the folder in
// as a bare pointer (none of its files would reach GitHub), and a ".git" that leads elsewhere
// would have the backup commit into another project's history.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <filesystem>
#include <optional>

namespace BackupChecks {

/// For a folder that holds ".git": the refusal when that is no folder of its own, or when git
/// finds the repository's top or its history anywhere but in this folder; none when all is
/// well. When git cannot look, its message.
QCoro::Task<std::optional<QString>> foreignHistory(std::filesystem::path folder);

/// The refusal naming the first repository inside `folder` (a ".git" folder or file below the
/// top) that git would not ignore, in git's order; none when there is none. Ignored is what the
/// folder's own ignore files, git's global one, the repository's exclude file (when `hadGit`)
/// and `extraIgnore` (the ignore file the run will write) leave out. Changes nothing in the
/// folder: git looks through a repository of its own in the temporary folder. When git cannot
/// look, its message.
QCoro::Task<std::optional<QString>> nestedRepository(std::filesystem::path folder, bool hadGit, QByteArray extraIgnore);

/// The refusal naming the first repository inside `folder` that the index holds as a pointer
/// (after staging, should one have slipped past `nestedRepository`); none when there is none.
QCoro::Task<std::optional<QString>> stagedRepository(std::filesystem::path folder);

} // namespace BackupChecks
