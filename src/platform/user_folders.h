#pragma once

// The person's own folders as the desktop names them: the home folder and the documents folder.
// Both are bytes, as the system gives them: a home whose name is not UTF-8 stays exactly itself.
//
// The documents folder is the one the desktop's user-dirs file names ($XDG_CONFIG_HOME/
// user-dirs.dirs, written by xdg-user-dirs in the person's language: "$HOME/Dokumente"), else
// ~/Documents. The file is read again only when it changes.

#include <filesystem>
#include <string_view>

namespace UserFolders {

/// $HOME when it is an absolute path, else the home folder of the user's account entry.
std::filesystem::path home();

/// The documents folder the user-dirs file names; ~/Documents when the file names none, names
/// one that is neither absolute nor below "$HOME", or names the home folder itself (which is how
/// the file switches a folder off).
std::filesystem::path documents();

/// The documents folder that the user-dirs file `text` names for `home`; empty when it names none
/// that can be used (the rules of `documents`).
std::filesystem::path documentsIn(std::string_view text, const std::filesystem::path &home);

} // namespace UserFolders
