#pragma once

// The projects folder: where this computer keeps its project clones, downloads new ones and finds
// loose folders. Each computer chooses its own (the setting "projectsFolder" is never shared);
// without a choice it is ~/Documents. Read through the settings object at every use, so a change
// shows everywhere at once.

#include <QString>

#include <filesystem>
#include <optional>

class Desktop;

namespace ProjectsFolder {

/// The current user's home folder.
std::filesystem::path home();
/// ~/Documents.
std::filesystem::path defaultPath();
/// The chosen folder, else ~/Documents.
std::filesystem::path path();
/// `display(path())`.
QString displayName();

/// The folder's path with the home folder written as "~".
QString display(const std::filesystem::path &folder);

/// Stores the folder's standardized path; none removes the choice (back to ~/Documents).
void set(const std::optional<std::filesystem::path> &folder);

/// Why `folder` cannot be the projects folder, or none when it can.
std::optional<QString> problem(const std::filesystem::path &folder);

/// Asks the person for a folder through the desktop's folder picker; none when they cancel.
std::optional<std::filesystem::path> pick(Desktop &desktop);

} // namespace ProjectsFolder
