#pragma once

// The one way a relative path from outside (the shared manifest, a scan, a hook message) becomes a
// folder of this computer. A manifest written on another computer, or by someone with access to
// the owner's repositories, must not be able to point a download or a save anywhere else.

#include <QString>

#include <filesystem>
#include <optional>

/// `root` joined with `relative`; none unless `relative` is a plain relative path ("/" between
/// parts, no empty or hidden part (one that starts with "."), no control character) whose
/// result, with every symbolic link on the way resolved, lies strictly inside `root`. A link that leads nowhere refuses
/// the path too: something written through it would land wherever it points.
std::optional<std::filesystem::path> safeJoin(const std::filesystem::path &root, const QString &relative);

/// `safeJoin` for a path the app found itself by listing inside `root` (the project scan): the
/// same rules, except that a name may hold control characters, as a folder's name on disk can
/// (and the scan has left out hidden names itself). Never for a path that came from elsewhere.
std::optional<std::filesystem::path> safeJoinFound(const std::filesystem::path &root, const QString &relative);

/// `root` joined with `name`, a folder name this computer listed in `root` itself (not a path
/// from outside): none unless `name` is one path part (not empty, "." or "..", no "/" or NUL)
/// and the result, with a link in its place resolved, lies strictly inside `root`. Unlike
/// `safeJoin`, control characters are fine: a file name may hold them.
std::optional<std::filesystem::path> safeChild(const std::filesystem::path &root, const QString &name);
