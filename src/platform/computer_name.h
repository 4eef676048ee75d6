#pragma once

// The computer's name as people see it: the pretty host name the desktop lets them set, else the
// network host name. Commit messages of automatic saves and backups carry it.

#include <QString>

#include <filesystem>
#include <optional>

namespace ComputerName {

inline constexpr const char *machineInfo = "/etc/machine-info";

/// PRETTY_HOSTNAME from a machine-info file (shell-style KEY=value lines, values possibly
/// quoted); none when the file or the key is missing or the value is blank.
std::optional<QString> prettyName(const std::filesystem::path &file = machineInfo);

/// The pretty name from `file`, else `hostName`; none when both are blank.
std::optional<QString> name(const std::filesystem::path &file, const QString &hostName);
/// The pretty name, else this computer's host name.
std::optional<QString> name();

} // namespace ComputerName
