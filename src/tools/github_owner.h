#pragma once

// The owner setting: the one GitHub account or organization whose repositories are the person's
// projects. It goes into gh command lines and API paths, so only a real GitHub login is kept.

#include <QString>

#include <optional>

namespace GitHub {

/// True for a text GitHub could have as a login: letters, digits, "-" and "_", not starting
/// with "-" or "_", at most 100 characters. Nothing that could read as an option or a path.
bool isValidLogin(const QString &login);

/// The stored owner, or "" when none is chosen (or the stored value is not a valid login).
QString org();

/// Stores the owner; no value (or "") removes the choice. Refuses a value that is not a valid
/// login and answers false, leaving the setting as it was.
bool setOwner(const std::optional<QString> &owner);

/// GitHub's page for `owner`'s repository `name`, for a repository no list of GitHub's gave.
QString webAddress(const QString &owner, const QString &name);

} // namespace GitHub
