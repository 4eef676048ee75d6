#pragma once

// What a backup run makes, written down where the run makes it, so that a run that was ended
// half-way (the app was quit or killed) can be told apart from the person's own work.
//
// Before a run changes anything it writes the file "foldwright-backup" into the folder's git
// folder: into the ".git" it makes (which then holds the file from the moment it exists) or into
// the person's own. The file says whether the run made the ".git" and the ".gitignore", and,
// once the publish step begins, which GitHub repository it publishes to. A run that ends takes
// the file away again; the next backup of a folder that still holds it finds what was left.
//
//     std::optional<BackupMarker::Mark> left = BackupMarker::read(folder);
//     if (left && left->publishTo) ...   // GitHub may already hold the repository
//
// All of it is blocking file work, for a worker thread.

#include <QString>

#include <filesystem>
#include <optional>

namespace BackupMarker {

struct Mark {
    /// The run made the folder's ".git".
    bool madeGit = false;
    /// The run wrote the folder's ".gitignore".
    bool madeIgnore = false;
    /// The GitHub repository ("owner/name") the run began to publish to.
    std::optional<QString> publishTo;
    /// In a repository that was there: its commit when the run began; none when it had none.
    std::optional<QString> head;
    /// The message the run commits under, which tells its commit apart.
    std::optional<QString> message;

    bool operator==(const Mark &) const = default;
};

/// The marker file in the folder's own ".git" folder.
std::filesystem::path file(const std::filesystem::path &folder);
/// Where a run keeps the index of a repository that was there, to give the person's staging back.
std::filesystem::path savedIndex(const std::filesystem::path &folder);

/// The mark in `folder`; none when its ".git" is no folder of its own or holds no readable mark.
std::optional<Mark> read(const std::filesystem::path &folder);
/// True when `folder` holds a mark, readable or not.
bool present(const std::filesystem::path &folder);
/// Writes `mark` into the ".git" folder of `folder`, replacing one that is there in one step.
bool write(const std::filesystem::path &folder, const Mark &mark);
/// Takes the mark and the saved index away.
void remove(const std::filesystem::path &folder);

/// Makes `folder`/.git as a folder that holds `mark` from the moment it exists: the mark is
/// written into a fresh hidden folder beside it, which is then renamed, never over anything.
/// 0, or the system's error number when ".git" could not be made (something is there already).
int makeGitFolder(const std::filesystem::path &folder, const Mark &mark);

/// Takes away the half-made items an ended run can leave directly in `folder`: a hidden folder
/// of `makeGitFolder` that holds nothing but a mark, and a half-written ignore file whose bytes
/// are the start of `ignoreText`.
void removeStrays(const std::filesystem::path &folder, const std::string &ignoreText);

} // namespace BackupMarker
