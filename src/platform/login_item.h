#pragma once

// Opening the app at login: an XDG autostart entry, $XDG_CONFIG_HOME/autostart/foldwright.desktop.
// Registering writes it, unregistering removes it; it is on while it exists and is not hidden.

#include <QString>

#include <filesystem>
#include <optional>

namespace LoginItem {

std::filesystem::path file();

/// The value of the entry's Exec= line that starts `program` with no arguments, quoted and
/// escaped by the desktop-entry rules; none when `program` is not an absolute path or holds a
/// control character (no Exec= line can carry one).
std::optional<QString> execValue(const QString &program);

/// Writes the entry for `program` (none: the app's location is unknown). Answers the reason
/// when that fails, else none.
std::optional<QString> enable(const std::optional<QString> &program);
/// Removes the entry. Answers the reason when that fails, else none; a missing entry is no failure.
std::optional<QString> disable();

/// True while the entry exists and does not say Hidden=true.
bool isEnabled();

} // namespace LoginItem
