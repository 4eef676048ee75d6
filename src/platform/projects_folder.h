#pragma once

// The projects folder: where this computer keeps its project clones, downloads new ones and finds
// loose folders. Each computer chooses its own (the setting "projectsFolder" is never shared);
// without a choice it is the person's documents folder (UserFolders::documents). Read through the
// settings object at every use, so a change shows everywhere at once.
//
// Paths are bytes: a folder whose name is not UTF-8 is stored so that it comes back exactly. A
// stored folder is held to the picker's checks, since the settings file can be edited by hand:
// one that is not an absolute path, or that `problem` refuses ("/" would scan the whole disk), is
// not used; the default is, and `settingProblem` says so.

#include <QString>

#include <filesystem>
#include <optional>

class Desktop;

namespace ProjectsFolder {

/// The current user's home folder.
std::filesystem::path home();
/// The person's documents folder, else ~/Documents (when the documents folder is refused).
std::filesystem::path defaultPath();
/// The chosen folder when it can be used, else `defaultPath()`.
std::filesystem::path path();
/// `display(path())`.
QString displayName();

/// The folder's path for the person to read, with the home folder written as "~".
QString display(const std::filesystem::path &folder);

/// Stores the folder's standardized path; none removes the choice (back to the default).
void set(const std::optional<std::filesystem::path> &folder);

/// A sentence for the person when the settings name a projects folder that is not used (see
/// above); none when they name none or one that is used.
std::optional<QString> settingProblem();

/// Why `folder` cannot be the projects folder, or none when it can.
std::optional<QString> problem(const std::filesystem::path &folder);

/// Asks the person for a folder through the desktop's folder picker; none when they cancel.
std::optional<std::filesystem::path> pick(Desktop &desktop);

} // namespace ProjectsFolder
