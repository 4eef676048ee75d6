#pragma once

// A package is a folder that a Mac shows and handles as one file: an app, a framework, an Xcode
// project, a Pages document. Linux has no such flag; a folder counts as one when its extension is
// one the Mac gives to packages, so copies of Mac apps and documents are treated as the Mac would.

#include <filesystem>

namespace PackageFolder {

/// True when `folder`'s extension (any case) marks a package. Looks only at the name.
bool is(const std::filesystem::path &folder);

} // namespace PackageFolder
