#pragma once

// The one standard form of a path, for comparing two paths or storing one: "." and ".." parts
// resolved by their text, no doubled or trailing "/", every byte kept. Symbolic links stay as
// they are: nothing on disk is read.

#include <filesystem>

std::filesystem::path standardPath(const std::filesystem::path &path);
