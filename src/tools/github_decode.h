#pragma once

// Strict decoding of GitHub's JSON replies: a required key that is missing or of the wrong JSON
// type makes the whole reply undecodable; unknown keys are ignored; an optional key may be
// missing or null, but not of another type.

#include "tools/github_models.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace GitHub {

/// One user object, as `gh api user` prints it.
std::optional<GitHubUser> decodeUser(const QByteArray &json);

/// The "full_name" ("owner/name") of one repository object, as `gh api repos/OWNER/NAME` prints it.
std::optional<RepoAddress> decodeAddress(const QByteArray &json);

/// An array of repositories, as `gh repo list --json ...` prints it: its first `limit` entries.
/// One bad entry among them spoils all; entries past the limit are not looked at.
std::optional<std::vector<RemoteRepo>> decodeRepos(const QByteArray &json, std::size_t limit = SIZE_MAX);

} // namespace GitHub
