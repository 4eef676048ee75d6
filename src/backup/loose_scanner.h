#pragma once

// Finds the loose folders of the projects folder and measures them. `find` is blocking
// file-system work for a background thread; `sizeKB` awaits the disk-usage tool.
//
//     std::vector<LooseFolder> found = LooseScanner::find(ProjectsFolder::path(), covered, hidden);
//     std::optional<std::int64_t> kb = co_await LooseScanner::sizeKB(folder);

#include "backup/loose_folder.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

namespace LooseScanner {

/// The folders directly in `folder` that hold a visible file and are not projects: none named
/// "_…", in `covered` (top folders of local projects) or in `hidden`; no link, package or plain
/// file; no working copy whose ".git" is a file or link; no folder whose git data cannot be read;
/// no clone with an "origin" remote unless an ended backup left it so. Each is idle and not
/// measured, in the file manager's natural order. An unreadable `folder` has none.
std::vector<LooseFolder> find(const std::filesystem::path &folder, const std::set<QString> &covered,
                              const std::set<QString> &hidden);

/// The size of `folder` in kilobytes as `du -sk` reports it; none when it reports no total.
QCoro::Task<std::optional<std::int64_t>> sizeKB(std::filesystem::path folder);

/// The total in the disk-usage tool's output: its first word, when that is a whole number.
std::optional<std::int64_t> sizeFromOutput(const QString &out);

} // namespace LooseScanner
